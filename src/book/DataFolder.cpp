#include "book/DataFolder.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace DataFolder
{

void RemoveLeftovers(const DataPaths& paths)
{
    if (QFileInfo(paths.MyIdFolder()).isDir())
        FileSystem::RemoveLeftoversOfDeadWriters(paths.MyIdFolder());
    // Photo writes leave a note in Photos/ while they run: only the folders noted are looked at.
    if (QFileInfo(paths.PhotosFolder()).isDir()) {
        FileSystem::RemoveNotedLeftovers(paths.PhotosFolder());
        // Photos whose records a change took out when the program died before deleting them;
        // a record still in its group (the change never reached the disk) keeps its photo.
        FileSystem::FinishAbandonedNotes(
            paths.PhotosFolder(), Records::kPhotoRemovalNote, [&paths](const QByteArray& content) {
                const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
                const QString group = lines.first();
                if (!DataPaths::IsValidGroupName(group))
                    return true;
                try {
                    const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
                    for (const QString& record : lines.mid(1))
                        if (!record.isEmpty() && !file.SectionExists(record))
                            if (const auto path = paths.ExistingPhotoFile(group, record))
                                Photos::Delete(*path);
                    return true;
                } catch (const RolvikError&) {
                    return false; // the group cannot be read now: the next start tries again
                }
            });
    }
}

void MoveLegacyData(const DataPaths& paths)
{
    if (!QFileInfo(paths.AppDir() + QStringLiteral("Rolvik.dat")).isFile())
        return;
    Groups::CheckMyID(paths);
    QDir app(paths.AppDir());
    if (!FileNames::Exists(paths.MyIdFolder(), QStringLiteral("Rolvik.dat")))
        app.rename(QStringLiteral("Rolvik.dat"), QStringLiteral("MyID/Rolvik.dat"));
    app.mkpath(QStringLiteral("Photos/Rolvik"));
    QDir photos(paths.PhotosFolder());
    const QStringList jpgs =
        photos.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    for (const QString& name : jpgs)
        if (!FileNames::Exists(photos.filePath(QStringLiteral("Rolvik")), name))
            photos.rename(name, QStringLiteral("Rolvik/") + name);
}

} // namespace DataFolder
