#pragma once

#include "book/DataPaths.h"
#include "search/BookIndex.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The search's index of a group kept on disk (Search/<group>.idx beside MyID/), so that a
// process that searches once (a mail program's address lookup) reads a few files instead of
// every record. It is never taken for a group file other than the one it was built from: it
// names that file's identity, size, modification and change times, and it is only written
// when the file's times were at least a few seconds old at the read, so that a later write
// cannot leave them as they were.
namespace Search::StoredIndex
{

QString Folder(const DataPaths& paths);

// The stamp of a group file, taken before it is read.
struct Stamp {
    FileSystem::FileId id;
    qint64 changedMs = 0; // the file's change time (ctime), which no program can set
    qint64 takenMs = 0;   // when the stamp was taken
};
std::optional<Stamp> StampOf(const QString& groupFile);

// The stored index of the group when it was built from the file as the stamp finds it.
std::optional<GroupIndex> Load(const DataPaths& paths, const QString& group, const Stamp& stamp);
// Keeps the index read from the file of that stamp, when the stamp is old enough to trust;
// a failure to write leaves none (the next search reads the group again).
void Store(const DataPaths& paths, const QString& group, const Stamp& stamp,
           const GroupIndex& index);
// Removes the stored indexes of groups that are not among these.
void RemoveOthers(const DataPaths& paths, const QStringList& groups);

// The file's bytes for that stamp, and back (for the fuzz harness and the tests); the header
// alone, which names the stamp.
QByteArray Header(const Stamp& stamp);
QByteArray Encode(const Stamp& stamp, const GroupIndex& index);
std::optional<GroupIndex> Decode(QByteArrayView bytes, const Stamp& stamp,
                                 std::shared_ptr<const void> owner = {});

} // namespace Search::StoredIndex
