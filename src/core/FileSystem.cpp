/*
 * Reads, replaces, appends to and copies files through Linux system calls. A ReadHandle notes the
 * file's size when it opens, and CheckWhole holds each of its reads against that size. Replacing a
 * file goes through NewFile: the bytes go to a temporary file in the target's folder, are flushed,
 * and take the target's name by the rename in Commit. Until that rename the target stays as it
 * was, and leaving early removes the temporary file. A folder flush that fails afterwards becomes
 * a warning in a list kept per thread, which TakeWarnings empties.
 */
#include "core/FileSystem.h"

#include "core/Error.h"
#include "core/FileSystemPosix.h"
#include "core/Parallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

#include <future>
#include <utility>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

QStringList& Warnings()
{
    // Each thread has its own list, so no lock is needed, but warnings must be taken on the thread
    // that did the write.
    thread_local QStringList warnings;
    return warnings;
}

} // namespace

namespace FileSystem
{

using namespace Posix;

QStringList TakeWarnings()
{
    return std::exchange(Warnings(), {});
}

void AddWarning(const QString& warning)
{
    Warnings() << warning;
}

std::optional<ReadHandle> ReadHandle::Open(const QString& path)
{
    // Only a file that is not there reads as missing. Any other failure is an error: taking
    // a file that exists for an empty one would make the next write drop all it holds.
    const QByteArray native = Encoded(path);
    int fd;
    do {
        // Non-blocking, so that a FIFO in place of a file is refused instead of waiting for ever.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOTDIR: a folder on the way is a file, so this file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        FailRead(path, QStringLiteral("the file cannot be opened"), errno);
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        FailRead(path, QStringLiteral("the file cannot be examined"), error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        FailRead(path, QStringLiteral("it is not a file"), 0);
    }
    // The identity comes from the open descriptor and not from the path, so it describes the file
    // that will be read even if another takes its name meanwhile.
    return ReadHandle(path, fd, IdOf(st));
}

ReadHandle::ReadHandle(QString path, int fd, FileId id) : path_(std::move(path)), fd_(fd), id_(id)
{
}

ReadHandle::ReadHandle(ReadHandle&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), id_(other.id_)
{
    // The descriptor has one owner: without this the destructor of the moved-from handle would
    // close it under the new one.
    other.fd_ = -1;
}

ReadHandle::~ReadHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray ReadHandle::ReadAll() const
{
    // One byte more than the size, so that a file that grew is noticed without a second buffer.
    QByteArray bytes;
    // For a file of 100 bytes 101 are asked for: an unchanged file gives 100 and the array shrinks
    // to that, a grown one gives 101 and CheckWhole refuses it.
    bytes.resize(static_cast<qsizetype>(id_.size) + 1);
    bytes.resize(ReadWhole(bytes.data(), bytes.size()));
    return bytes;
}

// A buffer with enough capacity keeps its block, so one buffer can serve several reads without new
// memory.
void ReadHandle::ReadAll(Buffer& into) const
{
    into.resize(static_cast<qsizetype>(id_.size) + 1);
    into.resize(ReadWhole(into.data(), into.size()));
}

// Calls arrived with the count of bytes in place so far, between pieces. The final read is not
// announced: a file of 600 KiB reports 256 and 512 KiB, and the caller handles the rest on return.
// What arrived sees is not yet checked against the file's size.
void ReadHandle::ReadAll(Buffer& into, const std::function<void(qsizetype have)>& arrived) const
{
    // A quarter of a megabyte: well within the cache nearest the processor.
    constexpr qsizetype kPiece = qsizetype(256) << 10;
    const qsizetype room = static_cast<qsizetype>(id_.size) + 1;
    into.resize(room);
    // One byte more than the size is asked for, so that a file that grew is noticed.
    qsizetype got = 0;
    for (;;) {
        const qsizetype want = std::min(kPiece, room - got);
        const qsizetype n = ReadUpTo(fd_, into.data() + got, want, path_);
        got += n;
        if (n < want || got == room)
            break;
        arrived(got);
    }
    into.resize(CheckWhole(got));
}

void ReadHandle::ReadAllInParts(Buffer& into, size_t parts) const
{
    const qsizetype size = static_cast<qsizetype>(id_.size);
    // One byte more than the size is asked for, so that a file that grew is noticed.
    into.resize(size + 1);
    // Start of part p. With 10 bytes in 3 parts the starts are 0, 3 and 6, and firstOf(3) is 10,
    // so the parts meet without gap or overlap.
    const auto firstOf = [size, parts](size_t p) {
        return static_cast<qsizetype>(static_cast<size_t>(size) * p / parts);
    };
    std::vector<qsizetype> got(parts + 1, 0);
    // The additional task asks for the single byte past the expected end, which exists only if the
    // file grew. Each task has its own offset and its own range of the buffer, so they share
    // nothing they write.
    Parallel::Each(parts + 1, [&](size_t p) {
        const qsizetype from = p < parts ? firstOf(p) : size;
        const qsizetype want = p < parts ? firstOf(p + 1) - from : 1;
        got[p] = ReadUpTo(fd_, into.data() + from, want, path_, from);
    });
    qsizetype total = 0;
    for (size_t p = 0; p <= parts; ++p) {
        total += got[p];
        if (p < parts && got[p] < firstOf(p + 1) - firstOf(p))
            break; // the file ends early: what follows the gap is not its bytes
    }
    into.resize(CheckWhole(total));
}

qsizetype ReadHandle::ReadWhole(char* into, qsizetype room) const
{
    return CheckWhole(ReadUpTo(fd_, into, room, path_));
}

// Fewer bytes mean the file shrank, more that it grew; either way the content is refused rather
// than returned in part.
qsizetype ReadHandle::CheckWhole(qsizetype got) const
{
    if (got != static_cast<qsizetype>(id_.size))
        FailRead(path_,
                 QStringLiteral("%1 of its %2 bytes were read; the file may be damaged or in use")
                     .arg(got)
                     .arg(id_.size),
                 0);
    return got;
}

bool IsTemporaryName(const QString& fileName)
{
    // ".rolvik-" + 16 hex + "-" + random + ".tmp"
    if (!fileName.startsWith(kTempPrefix) || !fileName.endsWith(kTempSuffix))
        return false;
    // With the 8 characters of the prefix the dash stands at index 24, and a name needs at least
    // 30 characters so that one random character fits before the suffix.
    const qsizetype dash = kTempPrefix.size() + 16;
    return fileName.size() > dash + 1 + kTempSuffix.size() && fileName[dash] == QLatin1Char('-');
}

FileId Write(const QString& path, const QByteArray& bytes)
{
    return Write(path, std::vector<Piece>{{bytes.constData(), bytes.size()}});
}

NewFile::NewFile(const QString& path, bool identify) : path_(path), identify_(identify)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);

    // A file the user made read-only stays read-only: writing it fails, as it would in place.
    struct stat old {
    };
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        Fail(path, QStringLiteral("it is not a file"), EISDIR);
    if (exists && ::access(target.constData(), W_OK) != 0)
        Fail(path, QStringLiteral("the file cannot be written"), errno);

    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        // In the target's own folder, because a rename cannot cross file systems. O_EXCL makes a
        // name already in use fail with EEXIST, and another random one is tried, up to 16 times.
        temp_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + kTempPrefix +
                                  TargetTag(info.fileName()) + QLatin1Char('-') +
                                  QString::number(QRandomGenerator::global()->generate(), 36) +
                                  kTempSuffix);
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            Fail(path, QStringLiteral("the file cannot be created"), errno);
    }
    if (fd_ < 0)
        Fail(path, QStringLiteral("the file cannot be created"), EEXIST);
    // The mode given to open is narrowed by the umask, so the old file's permission bits are set
    // explicitly.
    if (exists)
        (void)::fchmod(fd_, old.st_mode & 07777);
}

// After a successful Commit or an Abandon both members are cleared and nothing happens here;
// otherwise the unfinished file is removed.
NewFile::~NewFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
}

// Callers pass errno by value, so the close and unlink here cannot change the reported cause. The
// target has not been touched.
void NewFile::Abandon(const QString& what, int error)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.constData());
    temp_.clear();
    Fail(path_, what, error);
}

void NewFile::Append(const std::vector<Piece>& pieces)
{
    if (fd_ < 0)
        Fail(path_, QStringLiteral("the file is no longer open"), EBADF);
    if (!WriteAll(fd_, pieces))
        Abandon(QStringLiteral("the data cannot be written"), errno);
    // Only the pieces are kept, and FlushAndHash reads their bytes later, so these must stay alive
    // and unchanged until the flush.
    if (identify_)
        appended_.insert(appended_.end(), pieces.begin(), pieces.end());
}

// The hash is computed on another thread while this one waits for the disk. The result and errno
// are those of the flush, and errno is put back because waiting for the hash may change it.
int NewFile::FlushAndHash()
{
    std::future<Content> hashed;
    if (identify_ && !content_)
        hashed = std::async(std::launch::async, [this] { return ContentOf(appended_); });
    const int rc = FsyncRetry(fd_);
    const int error = errno;
    if (hashed.valid())
        content_ = hashed.get();
    errno = error;
    return rc;
}

FileId NewFile::WithContent(FileId id) const
{
    // Only what this object wrote is known: a file that was also written some other way is not.
    if (content_ && content_->size == id.size)
        id.content = content_;
    return id;
}

// Puts the data on disk under the temporary name and tells the identity the file will have. Commit
// then does not flush again, so everything must be appended before this call.
FileId NewFile::Flush()
{
    if (fd_ < 0)
        Fail(path_, QStringLiteral("the file is no longer open"), EBADF);
    if (FlushAndHash() != 0)
        Abandon(QStringLiteral("the data cannot be flushed to disk"), errno);
    flushed_ = true;
    struct stat written {
    };
    if (::fstat(fd_, &written) != 0)
        Abandon(QStringLiteral("the file cannot be examined"), errno);
    return WithContent(IdOf(written));
}

FileId NewFile::Commit()
{
    if (fd_ < 0)
        Fail(path_, QStringLiteral("the file is no longer open"), EBADF);
    if (!flushed_ && FlushAndHash() != 0)
        Abandon(QStringLiteral("the data cannot be flushed to disk"), errno);
    struct stat written {
    };
    if (::fstat(fd_, &written) != 0)
        Abandon(QStringLiteral("the file cannot be examined"), errno);
    const FileId id = WithContent(IdOf(written));
    const int closed = ::close(fd_);
    // Cleared before the check, as a descriptor must not be closed again even when close reports
    // an error.
    fd_ = -1;
    if (closed != 0)
        Abandon(QStringLiteral("the file cannot be closed"), errno);
    if (::rename(temp_.constData(), QFile::encodeName(path_).constData()) != 0)
        Abandon(QStringLiteral("the file cannot be replaced"), errno);
    // The temporary name is gone; an empty temp_ keeps the destructor from unlinking it.
    temp_.clear();

    // The new content is in place, so a failed folder flush must not be reported as if nothing
    // changed: the caller finishes its work, and the user is told what is true afterwards.
    const QString folder = QFileInfo(path_).absolutePath();
    int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        const int rc = FsyncRetry(dirFd);
        const int error = errno;
        ::close(dirFd);
        // EINVAL means that the file system cannot flush folders at all, which is no failure of
        // this save.
        if (rc != 0 && error != EINVAL)
            Warnings().append(
                QStringLiteral("\"%1\" was saved, but the folder \"%2\" could not be flushed to "
                               "disk (%3): the change may be lost if the computer loses power "
                               "before the system writes it.")
                    .arg(QDir::toNativeSeparators(path_), QDir::toNativeSeparators(folder),
                         SystemMessage(error)));
    }
    return id;
}

FileId Write(const QString& path, const std::vector<Piece>& pieces,
             const std::function<void(const FileId&)>& beforeRename, bool identify)
{
    NewFile file(path, identify);
    file.Append(pieces);
    // Runs when the new bytes are on disk but the target is still the old file. If it throws, the
    // destructor of file removes the temporary one and the target is unchanged.
    if (beforeRename)
        beforeRename(file.Flush());
    return file.Commit();
}

std::optional<FileId> IdOfPath(const QString& path)
{
    struct stat st {
    };
    if (::stat(Encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return IdOf(st);
}

void AppendDurably(const QString& path, const QByteArray& bytes, bool flush)
{
    // Asked before open, which may create the file. A new file's name is an entry in its folder,
    // and that needs a flush of its own.
    const bool existed = QFileInfo::exists(path);
    const int fd =
        ::open(Encoded(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(path, QStringLiteral("the file cannot be opened"), errno);
    const bool ok =
        WriteAll(fd, {{bytes.constData(), bytes.size()}}) && (!flush || FsyncRetry(fd) == 0);
    const int error = errno;
    ::close(fd);
    if (!ok)
        Fail(path, QStringLiteral("the data cannot be written"), error);
    if (!existed)
        SyncFolder(QFileInfo(path).absolutePath());
}

void Truncate(const QString& path, qint64 size)
{
    const int fd = ::open(Encoded(path).constData(), O_WRONLY | O_CLOEXEC);
    // The steps stop at the first failure, so errno belongs to that one.
    if (fd < 0 || ::ftruncate(fd, size) != 0 || FsyncRetry(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Fail(path, QStringLiteral("the file cannot be cut short"), error);
    }
    ::close(fd);
}

// Returns the last bytes of the file, or all of it if it is shorter: of 100 bytes with 30 asked
// for, those from offset 70. A missing file gives an empty result.
QByteArray ReadTail(const QString& path, qint64 bytes)
{
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        FailRead(path, QStringLiteral("the file cannot be opened"), errno);
    }
    struct stat st {
    };
    QByteArray tail;
    if (::fstat(fd, &st) == 0) {
        const qint64 from = std::max<qint64>(0, st.st_size - bytes);
        tail.resize(st.st_size - from);
        ssize_t n;
        do {
            n = ::pread(fd, tail.data(), size_t(tail.size()), from);
        } while (n < 0 && errno == EINTR);
        tail.resize(n < 0 ? 0 : n);
    }
    ::close(fd);
    return tail;
}

// After a link both names share one file, so a change in place through either shows in both, while
// Write replaces only the name it is given. Any failure to link, also because the target exists,
// leads to the copy.
void LinkOrCopy(const QString& from, const QString& to)
{
    if (::link(Encoded(from).constData(), Encoded(to).constData()) == 0)
        return;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        FailRead(from, QStringLiteral("the file cannot be opened"), 0);
    Write(to, in.readAll());
}

void CloneOrCopy(const QString& from, const QString& to)
{
    const int in = ::open(Encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        FailRead(from, QStringLiteral("the file cannot be opened"), errno);
    const int out = ::open(Encoded(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        Fail(to, QStringLiteral("the file cannot be created"), error);
    }
    // Shares the blocks until one side is written, so the cost hardly depends on the size.
    bool ok = ::ioctl(out, FICLONE, in) == 0;
    if (!ok) {
        // No shared blocks on this file system: the bytes are copied (in the kernel).
        ok = true;
        for (;;) {
            // The null offsets make both descriptors advance, so each round continues where the
            // last stopped. A call copies at most 1 GiB, and 0 means the source has ended.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
        }
    }
    const int error = errno;
    ok = ok && FsyncRetry(out) == 0;
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    // A partial copy must not stay behind under the final name.
    if (!ok) {
        ::unlink(Encoded(to).constData());
        Fail(to, QStringLiteral("the copy cannot be written"), error);
    }
}

void MakeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    // Makes one level only, so the parent must exist. EEXIST is accepted because another process
    // may have made the folder since the check.
    if (::mkdir(Encoded(path).constData(), 0777) != 0 && errno != EEXIST)
        throw RolvikError(ErrorKind::CreateFolder, path, SystemMessage(errno));
}

// Reports nothing: callers use it where the work is already done and a failed flush does not undo
// it.
void SyncFolder(const QString& folder) noexcept
{
    const int fd = ::open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)FsyncRetry(fd);
        ::close(fd);
    }
}

// The test and the creation are one step through O_EXCL, so of two processes asking for the same
// name only one gets true.
bool CreateNewFile(const QString& path)
{
    const int fd = ::open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw RolvikError(ErrorKind::CreateFile, path, SystemMessage(errno));
    }
    ::close(fd);
    return true;
}

// An existing file at the new name is replaced without a question, here and in TryRename.
void Rename(const QString& from, const QString& to)
{
    if (::rename(Encoded(from).constData(), Encoded(to).constData()) != 0)
        throw RolvikError(ErrorKind::Rename, from, SystemMessage(errno), to);
}

bool TryRename(const QString& from, const QString& to) noexcept
{
    return ::rename(Encoded(from).constData(), Encoded(to).constData()) == 0;
}

// Compares device and inode, so two spellings, a symbolic link and its target, or two hard links
// count as the same. If either path cannot be examined the answer is false.
bool SameEntry(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(Encoded(a).constData(), &sa) == 0 && ::stat(Encoded(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace FileSystem
