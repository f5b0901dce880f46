#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file so that a crash, a kill or a full disk leaves either the old content or the
// new one: the bytes go to a temporary file in the same folder, which is flushed to disk,
// renamed over the target, and the folder is flushed so that the rename itself lasts.
#include <sys/stat.h>

namespace AtomicFile
{

// Throws RolvikError naming the file when any step fails; the target is then as it was.
// Returns the identity of the file written (device, inode, size, modification time), which
// a rename does not change, so that readers can tell their copy is current.
struct stat Write(const QString& path, const QByteArray& bytes);

// Temporary files are named after their target so that nothing else matches them: never
// "*.dat" or "*.jpg", whatever the target's name.
bool IsTemporaryName(const QString& fileName);

// Removes temporary files left in a folder by writes that were killed: all of them, or only
// those of one target file.
void RemoveLeftovers(const QString& folder, const QString& target = QString());

} // namespace AtomicFile
