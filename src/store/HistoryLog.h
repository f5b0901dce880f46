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

// The whole log: its complete entries, and where what follows them (half an entry) starts.
struct Parsed {
    std::vector<Stored> entries;
    qint64 validEnd = 0;
};

Parsed Parse(const QByteArray& bytes);
// Throws RolvikError naming the log when it cannot be read; a missing log reads as empty.
Parsed ParseFile(const QString& log);
// The entry's text up to its "#end" line, which it ends with; `total` gets the log's weight
// with it.
QByteArray Serialized(const Entry& e, qint64 start, qint64 totalBefore, qint64& total);

// Puts photos back as the list says (kept: a path; empty: the record had none), leaving alone
// those already so.
void PutPhotos(const DataPaths& paths, const QString& group, const std::vector<PhotoWas>& photos);

} // namespace History
