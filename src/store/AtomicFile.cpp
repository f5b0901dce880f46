/*
 * Fills a temporary sibling of the target and renames it over the target, and clears away siblings
 * left by interrupted writes. Write and RemoveLeftovers depend on the same name pattern, a dot,
 * the target's name and the mark, so it must change in both together. Errors before the temporary
 * file exists go straight to Fail; from then until the rename succeeds they go through abandon,
 * which deletes that file first.
 */
#include "store/AtomicFile.h"

#include "store/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kTempMark = QStringLiteral(".rolvik-tmp-");

QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void Fail(const QString& path, const QString& what, int error)
{
    throw RolvikError(QStringLiteral("Cannot write \"%1\": %2 (%3).")
                          .arg(QDir::toNativeSeparators(path), what, SystemMessage(error)));
}

// One write call may take only part of the data: if 4,096 of 10,000 bytes are taken, the loop goes
// on with the remaining 5,904. On false, errno still tells the cause.
bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int FsyncRetry(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

namespace AtomicFile
{

bool IsTemporaryName(const QString& fileName)
{
    return fileName.contains(kTempMark);
}

void RemoveLeftovers(const QString& folder, const QString& target)
{
    // Compared literally: a name may hold characters that are wildcards to a name filter.
    const QString prefix = QLatin1Char('.') + target + kTempMark;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool leftover = target.isEmpty()
                                  ? name.startsWith(QLatin1Char('.')) && IsTemporaryName(name)
                                  : name.startsWith(prefix);
        if (leftover)
            dir.remove(name);
    }
}

struct stat Write(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(path);

    // A file the user made read-only stays read-only: writing it fails, as it would in place.
    struct stat old {
    };
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        Fail(path, QStringLiteral("it is not a file"), EISDIR);
    // A rename needs write permission on the folder, not on the file it replaces, so without this
    // test a read-only file would be replaced.
    if (exists && ::access(target.constData(), W_OK) != 0)
        Fail(path, QStringLiteral("the file cannot be written"), errno);

    QString tempPath;
    int fd = -1;
    // O_EXCL refuses a name already in use, so no other writer's file is opened; only that refusal
    // leads to another random name, up to 16 tries.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + kTempMark +
                   QString::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(QFile::encodeName(tempPath).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            Fail(path, QStringLiteral("the file cannot be created"), errno);
    }
    if (fd < 0)
        Fail(path, QStringLiteral("the file cannot be created"), EEXIST);
    const QByteArray temp = QFile::encodeName(tempPath);

    // The error comes in by value, so close and unlink can change errno without altering the
    // reported cause.
    auto abandon = [&](const QString& what, int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        Fail(path, what, error);
    };

    // Keeps the replaced file's permission bits: a mode of 0100640 gives 0640. If this fails, the
    // write goes on with the mode set at creation.
    if (exists)
        (void)::fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, bytes.constData(), bytes.size()))
        abandon(QStringLiteral("the data cannot be written"), errno);
    if (FsyncRetry(fd) != 0)
        abandon(QStringLiteral("the data cannot be flushed to disk"), errno);
    // Taken after the last write, so that size and modification time are final, and before the
    // close, since it needs the descriptor.
    struct stat written {
    };
    if (::fstat(fd, &written) != 0)
        abandon(QStringLiteral("the file cannot be examined"), errno);
    const int closed = ::close(fd);
    // Cleared before the result is tested, so that abandon does not close the descriptor a second
    // time.
    fd = -1;
    if (closed != 0)
        abandon(QStringLiteral("the file cannot be closed"), errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        abandon(QStringLiteral("the file cannot be replaced"), errno);

    // The new content is in place; a failed folder flush only risks the rename on power loss.
    int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // The error is saved at once because the close may overwrite errno. EINVAL is let pass: it
        // means that this folder cannot be flushed at all.
        const int rc = FsyncRetry(dirFd);
        const int error = errno;
        ::close(dirFd);
        if (rc != 0 && error != EINVAL)
            Fail(path, QStringLiteral("the folder cannot be flushed to disk"), error);
    }
    return written;
}

} // namespace AtomicFile
