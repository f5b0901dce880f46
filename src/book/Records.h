#pragma once

#include "book/DataPaths.h"
#include "book/Record.h"
#include "core/Progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the ID Manager does to records on disk: each operation takes the paths, the group and
// the record and leaves the group file and its photos consistent, whatever fails.
namespace Records
{

// The kind of note that names photos to delete once their records are gone; the next start
// finishes what a killed change left (DataFolder::RemoveLeftovers).
inline const QString kPhotoRemovalNote = QStringLiteral("photo-removal");

inline const QString kDefaultGroup = QStringLiteral("Rolvik");

// The parse of the group file an operation was built on and the one it left: a list that
// shows the first can take the change in place instead of reading the group again.
struct GroupChange {
    quint64 before = 0;
    quint64 after = 0;
};

struct SaveRequest {
    QString group;
    QString recordName; // as it will be stored ("[" and "]" already replaced)
    QString typedName;  // the record name as typed, whose photo a replace removes too
    ContactRecord record;
    QByteArray photo;  // the editor's photo bytes; empty: no photo is written
    QString replacing; // the record a replace takes out; empty for a plain save
};

// Writes the record (every key of the table written or deleted) with one atomic rewrite of the
// group file; with `replacing`, that record is erased in the same rewrite, so a failed save
// loses nothing. Then makes the photo folder, writes the photo, and removes the replaced
// record's photos, only after the new record and photo are on disk.
GroupChange Save(const DataPaths& paths, const SaveRequest& request);

// Writes the record into each group in order (one atomic rewrite per group, the same keys and
// rules as a save) with its photo when there is one. A failure stops the copy with the error:
// the groups before it keep their copy, the failing one is as it was, the later get none.
void CopyToGroups(const DataPaths& paths, const QStringList& groups, const QString& recordName,
                  const ContactRecord& record, const QByteArray& photo);

// Erases every section of the record, then its photo.
GroupChange Remove(const DataPaths& paths, const QString& group, const QString& record);

// Adds records with photos to the group, all or nothing: writes the photos of these new records
// (names not yet in the group, each a valid file name), then calls `commit`, which writes the
// group. Whatever fails, the photos are deleted again; a note kept meanwhile lets the next start
// delete them if the program dies before the group holds their records.
void AddWithPhotos(const DataPaths& paths, const QString& group,
                   const std::vector<std::pair<QString, QByteArray>>& photos,
                   const std::function<void()>& commit);

// Records written whole and erased in one atomic rewrite of the group file (a sync), with their
// photos, recorded in the history as one change. A written record's photo is written when
// `photo` holds bytes, removed when it holds none, left alone without it. Photos go in before
// the group file and are put back should it fail; photos of erased records go after it.
struct Write {
    QString record;
    std::vector<std::pair<QString, QString>> entries;
    std::optional<QByteArray> photo;
};
GroupChange Apply(const DataPaths& paths, const QString& group, const QString& kind,
                  const QString& what, const std::vector<Write>& writes, const QStringList& erase);

// Writes the photo's bytes as the record's photo file, making the photo folder first.
void WritePhoto(const DataPaths& paths, const QString& group, const QString& record,
                const QByteArray& bytes);

// Deletes the record's photo file when there is one.
void RemovePhoto(const DataPaths& paths, const QString& group, const QString& record) noexcept;

// Calls `each` for every record of these groups, in group and file order, each group's file
// read once. With `progress`, each section is a step, and a Cancel throws Progress::Cancelled.
void ForEachRecord(
    const DataPaths& paths, const QStringList& groups, Progress* progress,
    const std::function<void(const QString& group, const IniSnapshot& file, int section)>& each);

} // namespace Records
