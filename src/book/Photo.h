#pragma once

#include "core/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Photo files as the store keeps them: the bytes of the JPEG file the user chose, unchanged.
namespace Photos
{

// No photo comes near this; a larger file is refused before it is read.
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

bool LooksLikeJpeg(const QByteArray& bytes);

// The bytes of a photo file. Throws RolvikError naming the file when it is missing, is not a
// regular file (a FIFO or a device would block or never end), is larger than kMaxFileBytes,
// cannot be read whole, or does not start as a JPEG does.
QByteArray ReadFile(const QString& path);

// Writes the bytes unchanged, atomically; `beforeRename` as FileSystem::Write has it.
void Write(const QString& path, const QByteArray& bytes,
           const std::function<void(const FileSystem::FileId&)>& beforeRename = {});

// Deletes a photo file; one that cannot be deleted stays, silently.
void Delete(const QString& path) noexcept;

} // namespace Photos
