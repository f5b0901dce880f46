#pragma once

// What the files behind FileSystem.h share: temporary names, system messages, whole writes
// and flushes. Nothing outside FileSystem.cpp and FileLocks.cpp includes this.
#include "core/Error.h"
#include "core/FileSystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace FileSystem::Posix
{

// Temporary files: ".rolvik-<hash of the target's name>-<random>.tmp". No group file (".dat"),
// photo (".jpg") or photo folder (never cleared) can have such a name, and its length is fixed,
// so any name that fits the file system as a target fits as a temporary file too.
inline const QString kTempPrefix = QStringLiteral(".rolvik-");
inline const QString kTempSuffix = QStringLiteral(".tmp");

inline QString TargetTag(const QString& target)
{
    quint64 h = 14695981039346656037ull; // FNV-1a of the name's bytes
    for (const char c : QFile::encodeName(target))
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0'));
}

inline QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] inline void Fail(const QString& path, const QString& what, int error)
{
    throw RolvikError(ErrorKind::Write, path,
                      QStringLiteral("%1 (%2)").arg(what, SystemMessage(error)));
}

// Writes every piece in order with as few calls as the system allows, however many bytes each
// call takes.
inline bool WriteAll(int fd, const std::vector<FileSystem::Piece>& pieces)
{
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (const FileSystem::Piece& piece : pieces)
        if (piece.size > 0)
            parts.push_back({const_cast<char*>(piece.data), static_cast<size_t>(piece.size)});
    size_t first = 0;
    while (first < parts.size()) {
        const int count = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, parts.data() + first, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Skip what was written; a part written halfway continues from where it stopped.
        size_t done = static_cast<size_t>(n);
        while (first < parts.size() && done >= parts[first].iov_len)
            done -= parts[first++].iov_len;
        if (done > 0) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

inline int FsyncRetry(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

inline FileSystem::FileId IdOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

inline QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] inline void FailRead(const QString& path, const QString& what, int error)
{
    throw RolvikError(ErrorKind::Read, path,
                      error != 0 ? QStringLiteral("%1 (%2)").arg(what, SystemMessage(error))
                                 : what);
}

// Reads up to `want` bytes, from the file's position or (offset >= 0) from `offset` without
// moving it, so that several threads can read one file at once; how many there were. Throws
// naming the file when a read fails.
inline qsizetype ReadUpTo(int fd, char* into, qsizetype want, const QString& path,
                          qsizetype offset = -1)
{
    qsizetype got = 0;
    while (got < want) {
        const size_t room = static_cast<size_t>(want - got);
        const ssize_t n = offset < 0
                              ? ::read(fd, into + got, room)
                              : ::pread(fd, into + got, room, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FailRead(path, QStringLiteral("the file cannot be read"), errno);
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace FileSystem::Posix
