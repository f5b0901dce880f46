#pragma once

// The history's log as text, and what its readers share. Nothing outside src/book includes
// this.

#include "book/History.h"

#include <functional>

namespace History
{

inline const QString kLog = QStringLiteral("changes.log");

// One entry as it stands in the log.
struct Stored {
    Entry entry;
    qint64 start = 0;   // its "#change" line
    qint64 endLine = 0; // its "#end" line
    qint64 end = 0;     // after "#end", or after "#done" when done
    bool done = false;
    qint64 total = 0; // the weight of the log up to and with this entry
};

// The whole log: its complete entries, where what follows the last of them (half an entry a
// killed writer left) starts, and how many stretches between them are no entry at all.
struct Parsed {
    std::vector<Stored> entries;
    qint64 validEnd = 0;
    int damaged = 0;
};

Parsed Parse(const QByteArray& bytes);
// Throws RolvikError naming the log when it cannot be read; a missing log reads as empty.
Parsed ParseFile(const QString& log);
// The log's bytes; a missing log reads as empty. Throws as ParseFile does.
QByteArray ReadLog(const QString& log);
// The entries given (of `bytes`, as Parse found them) as a log of their own: the same text
// with "#end" and "#done" numbered for their new places, every one of them marked done.
QByteArray Rewritten(const QByteArray& bytes, const std::vector<const Stored*>& entries);
// The entry's text up to its "#end" line, which it ends with; `total` gets the log's weight
// with it.
QByteArray Serialized(const Entry& e, qint64 start, qint64 totalBefore, qint64& total);

// --- what the writers and the repair share (HistoryRepair.cpp) ------------------------------

// A path an entry names, relative to AppDir or absolute.
QString Absolute(const DataPaths& paths, const QString& path);
// Whether the file the entry names is the one its change left (by identity, else content).
bool Made(const DataPaths& paths, const Entry& e);
// The entries whose changes were made, as far as the log itself tells (the last one not marked
// done needs a look at its file).
std::vector<const Stored*> MadeEntries(const Parsed& parsed);
// The number a kept file's name starts with ("12-1.jpg", "12.dat", "12.photos"); 0: none.
quint64 SeqOfFile(const QString& name);
// Removes the kept files (and folders) of the group's history whose number `drop` says.
void RemoveKept(const QString& folder, const std::function<bool(quint64)>& drop);
// A history that holds nothing leaves no folder behind.
void RemoveIfEmpty(const DataPaths& paths, const QString& folder);

// Where the log ends and what comes next, after taking out what a dead writer left.
struct State {
    quint64 nextSeq = 1;
    qint64 total = 0;
};
// Sets a damaged log aside (see RepairAll), keeping its readable entries in use.
State SetAside(const DataPaths& paths, const QString& group, const QString& folder,
               const QByteArray& bytes, const Parsed& parsed);
// Whether a log needs setting aside: a stretch that is no entry, or an entry not done that no
// later one shows was made.
bool NeedsSettingAside(const Parsed& parsed);
// Takes out what a dead writer left in one group's history; `whole` reads the whole log even
// when its last line says it is done, to find damage further up (Undo and the trim do).
State RepairFolder(const DataPaths& paths, const QString& group, const QString& folder,
                   bool whole = false);
// The note a trim leaves while it drops kept files.
QString TrimNote(const QString& folder);

// What RepairAll does for one group, reading the whole log (damage anywhere in it is set
// aside): before Undo acts on what the log says. The caller holds the lock of MyID/.
void RepairForUndo(const DataPaths& paths, const QString& group);

// Puts photos back as the list says (kept: a path; empty: the record had none), leaving alone
// those already so.
void PutPhotos(const DataPaths& paths, const QString& group, const std::vector<PhotoWas>& photos);

} // namespace History
