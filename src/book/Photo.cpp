#include "book/Photo.h"

#include "core/Error.h"
#include "core/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Photos
{

bool LooksLikeJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

QByteArray ReadFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    const std::optional<FileSystem::ReadHandle> file = FileSystem::ReadHandle::Open(path);
    if (!file)
        throw RolvikError(
            QStringLiteral("Cannot open \"%1\": the file does not exist.").arg(native));
    if (file->Id().size > kMaxFileBytes)
        throw RolvikError(QStringLiteral("\"%1\" is too large for a photo (%2 MB).")
                              .arg(native)
                              .arg(file->Id().size / (1024 * 1024)));
    QByteArray bytes = file->ReadAll();
    if (!LooksLikeJpeg(bytes))
        throw RolvikError(
            QStringLiteral("\"%1\" is not a valid JPEG picture: only JPEG photos can be stored.")
                .arg(native));
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes,
           const std::function<void(const FileSystem::FileId&)>& beforeRename)
{
    const QFileInfo info(path);
    const FileSystem::FolderLock lock(info.absolutePath());
    // The note lets the next start find what a killed write leaves, without listing the photo
    // folder on every write; without it, this write clears its own target's leftovers.
    const FileSystem::WriteNote note(info.absolutePath());
    // Whoever looks before the rename (the history) names the photo by its content too.
    FileSystem::Write(path, {{bytes.constData(), bytes.size()}}, beforeRename, bool(beforeRename));
    if (!note.Written())
        FileSystem::RemoveLeftovers(info.absolutePath(), info.fileName());
}

void Delete(const QString& path) noexcept
{
    QFile::remove(path);
}

} // namespace Photos
