#pragma once

// The history's log as text, and what its readers share. Nothing outside src/store includes
// this.

#include "store/History.h"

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

// What RepairAll does for one group, reading the whole log (damage anywhere in it is set
// aside): before Undo acts on what the log says. The caller holds the lock of MyID/.
void RepairForUndo(const DataPaths& paths, const QString& group);

// Puts photos back as the list says (kept: a path; empty: the record had none), leaving alone
// those already so.
void PutPhotos(const DataPaths& paths, const QString& group, const std::vector<PhotoWas>& photos);

} // namespace History
