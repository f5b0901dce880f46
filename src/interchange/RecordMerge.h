#pragma once

#include "book/DataPaths.h"
#include "book/Fields.h"
#include "book/Record.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Several records of one person made one: each field's value chosen among theirs, every other
// value of theirs kept with the record (a second phone number or e-mail address as a card line
// of its further numbers, their notes and other card lines all), written into one group while
// the others go, one change of each group touched in its history.
namespace RecordMerge
{

struct Source {
    QString group;
    QString record;
    ContactRecord fields;
    QByteArray photo; // empty: none
};

// The field's value as the editor shows it ("Male", "May", "A"); empty for none.
QString Shown(const ContactRecord& record, Field field);
// The distinct values the sources hold for the field, as indexes into `sources` of the first
// that holds each: the fullest first (the longest text; a number that says something before
// one that does not), then in the sources' order. Empty values are left out.
std::vector<size_t> Choices(const std::vector<Source>& sources, Field field);

// The merged record: for each field, the value of the source `chosen[field]` (-1: empty), and
// what no field of it holds: the first source's UID, every card line of every source once,
// and each value not chosen kept as a card line (phones as TEL, e-mail addresses as EMAIL, web
// addresses as URL, any other as a NOTE naming its field).
ContactRecord Merged(const std::vector<Source>& sources,
                     const std::array<int, kFieldCount>& chosen);

// Writes `merged` as `record` into `group` (with `photo` when it holds bytes) and removes every
// source record: one change of each group touched, the target first, so that a failure part
// way leaves a record too many and never one too few. `what` is the history's line.
void Apply(const DataPaths& paths, const std::vector<Source>& sources, const QString& group,
           const QString& record, const ContactRecord& merged, const QByteArray& photo);

} // namespace RecordMerge
