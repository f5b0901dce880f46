// Locks of folders and the notes of work in progress: every system call they make is here.
#include "core/FileSystem.h"
#include "core/FileSystemPosix.h"

#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>

namespace FileSystem
{

using namespace Posix;

namespace
{

// The folders this thread holds the lock of, with how often it took each.
QHash<QByteArray, int>& HeldByThread()
{
    thread_local QHash<QByteArray, int> held;
    return held;
}

} // namespace

FolderLock::FolderLock(const QString& folder, bool wait)
{
    const QByteArray key = Encoded(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (wait) {
        auto it = HeldByThread().find(key);
        if (it != HeldByThread().end()) {
            ++*it;
            key_ = key;
            held_ = true;
            return;
        }
    }
    fd_ = ::open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return; // a missing folder: the write that follows fails and says so
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
        if (wait)
            throw RolvikError(ErrorKind::Lock, folder, SystemMessage(errno));
        return;
    }
    held_ = true;
    key_ = key;
    ++HeldByThread()[key];
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(other.fd_), held_(other.held_), key_(std::move(other.key_))
{
    other.fd_ = -1;
    other.held_ = false;
    other.key_.clear();
}

FolderLock::~FolderLock()
{
    if (!key_.isEmpty()) {
        auto it = HeldByThread().find(key_);
        if (it != HeldByThread().end() && --*it <= 0)
            HeldByThread().erase(it);
    }
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

FileLock::FileLock(const QString& path)
{
    fd_ = ::open(Encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void RemoveLeftovers(const QString& folder, const QString& target)
{
    // Compared literally: a name may hold characters that are wildcards to a name filter.
    const QString prefix = target.isEmpty() ? kTempPrefix : kTempPrefix + TargetTag(target);
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix) && IsTemporaryName(name))
            dir.remove(name);
}

bool RemoveLeftoversOfDeadWriters(const QString& folder)
{
    // A live writer holds the folder's lock for as long as its temporary file exists.
    const FolderLock lock(folder, false);
    if (!lock.Held())
        return false;
    RemoveLeftovers(folder);
    return true;
}

WriteNote::WriteNote(const QString& folder)
{
    const QFileInfo info(folder);
    const QByteArray name = QFile::encodeName(info.fileName());
    const QString parent = info.absolutePath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray path = QFile::encodeName(
            parent + QLatin1Char('/') + kTempPrefix + TargetTag(QStringLiteral("note")) +
            QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 36) +
            kTempSuffix);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        const bool written = WriteAll(fd, {{name.constData(), name.size()}});
        ::close(fd);
        if (!written) {
            ::unlink(path.constData());
            return;
        }
        path_ = path;
        return;
    }
}

WriteNote::~WriteNote()
{
    if (!path_.isEmpty())
        ::unlink(path_.constData());
}

void RemoveNotedLeftovers(const QString& parent)
{
    QDir dir(parent);
    const QString prefix = kTempPrefix + TargetTag(QStringLiteral("note"));
    for (const QString& note : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!note.startsWith(prefix) || !IsTemporaryName(note))
            continue; // notes of other kinds have their own owners
        QFile file(dir.filePath(note));
        // A folder's name is short; anything longer is not a note of ours.
        const QByteArray named = file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
        file.close();
        const QString folder = QFile::decodeName(named);
        // An empty note: its writer died before it wrote anything else.
        if (folder.isEmpty() || folder.contains(QLatin1Char('/')) || folder == QLatin1String(".") ||
            folder == QLatin1String("..") || !QFileInfo(dir.filePath(folder)).isDir() ||
            RemoveLeftoversOfDeadWriters(dir.filePath(folder)))
            dir.remove(note);
    }
}

IntentNote::IntentNote(const QString& folder, const QString& kind, const QByteArray& content)
{
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        path_ =
            Encoded(folder + QLatin1Char('/') + kTempPrefix + TargetTag(kind) + QLatin1Char('-') +
                    QString::number(QRandomGenerator::global()->generate(), 36) + kTempSuffix);
        fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    const QString shown = QFile::decodeName(path_);
    if (fd_ < 0)
        Fail(shown, QStringLiteral("the file cannot be created"), errno);
    // Locked before anything is in it: a start-up never takes a note that is still being made.
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    const int error = rc != 0                                                   ? errno
                      : !WriteAll(fd_, {{content.constData(), content.size()}}) ? errno
                      : ::fsync(fd_) != 0                                       ? errno
                                                                                : 0;
    if (error != 0) {
        ::unlink(path_.constData());
        ::close(fd_);
        Fail(shown, QStringLiteral("the file cannot be written"), error);
    }
    SyncFolder(folder);
}

IntentNote::~IntentNote()
{
    ::unlink(path_.constData());
    ::close(fd_); // releases the lock
}

void FinishAbandonedNotes(const QString& folder, const QString& kind,
                          const std::function<bool(const QByteArray& content)>& finish)
{
    QDir dir(folder);
    const QString prefix = kTempPrefix + TargetTag(kind);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || !IsTemporaryName(name))
            continue;
        const QByteArray path = Encoded(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) { // else its writer is alive and finishes it
            QByteArray content;
            char chunk[4096];
            ssize_t n;
            while (content.size() < 1024 * 1024 && (n = ::read(fd, chunk, sizeof chunk)) > 0)
                content.append(chunk, n);
            if (finish(content))
                ::unlink(path.constData());
        }
        ::close(fd);
    }
}

} // namespace FileSystem
