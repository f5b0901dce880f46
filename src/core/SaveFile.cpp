/*
 * Collects what a QIODevice writer sends into a temporary file and swaps it in for the target at
 * the end. A failed write is remembered and thrown by Commit, so callers may leave single writes
 * unchecked, but without a call to Commit the target stays untouched.
 */
#include "core/SaveFile.h"

#include "core/Error.h"

#include <QFileInfo>

SaveFile::SaveFile(const QString& path) : path_(path), lock_(QFileInfo(path).absolutePath())
{
    // The member lock_ is already held here, and this object's own temporary file does not exist
    // yet, so the sweep cannot remove it.
    FileSystem::RemoveLeftovers(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
    file_.emplace(path);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

SaveFile::~SaveFile() = default; // an uncommitted file removes its temporary file

qint64 SaveFile::writeData(const char* data, qint64 size)
{
    if (failure_ || !file_)
        return -1;
    try {
        file_->Append({{data, size}});
        return size;
    } catch (const RolvikError& e) {
        // Qt's writers call this: the error waits for Commit instead of unwinding through them.
        failure_ = e;
        setErrorString(e.message());
        file_.reset();
        return -1;
    }
}

void SaveFile::Commit()
{
    if (failure_)
        throw *failure_;
    if (!file_)
        throw RolvikError(ErrorKind::Write, path_, QStringLiteral("the file is no longer open"));
    file_->Commit();
    file_.reset();
    close();
}

void SaveWholeFile(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    file.write(bytes);
    file.Commit();
}
