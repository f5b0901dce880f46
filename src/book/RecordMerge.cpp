/*
 * Joins several records, possibly from different groups, into one. Choices uses Shown to find
 * which sources offer distinct values for a field; Merged takes one source index per field, builds
 * the record and turns the texts that were not chosen into card lines through KeptLine. Apply then
 * stores the result and erases the sources, with one Records::Apply call per group. Nothing is
 * written to disk before Apply.
 */
#include "book/RecordMerge.h"

#include "book/RecordTexts.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace RecordMerge
{

// A number at its default counts as not filled in and gives an empty text, which Choices then
// passes over.
QString Shown(const ContactRecord& record, Field field)
{
    const FieldEntry& f = Info(field);
    if (!f.isNumber())
        return record.Text(field);
    const int n = record.Number(field);
    if (n == f.numberDefault)
        return {};
    // The stored number is the index into the list. One outside it, such as 7 for a gender, is
    // shown as its digits instead of reading past the end.
    const auto pick = [n](const QStringList& names) {
        return n >= 0 && n < names.size() ? names[n] : QString::number(n);
    };
    switch (field) {
    case Field::Gen:
        return pick(GenderNames());
    case Field::Month:
        return pick(MonthNames());
    case Field::BG:
        return pick(BloodGroupNames());
    default:
        return QString::number(n);
    }
}

// Gives indices into sources, not texts. Sources showing "Ann", "", "Anna" and "Ann" leave 0 and 2
// after the loop, and the sort turns them into 2, 0.
std::vector<size_t> Choices(const std::vector<Source>& sources, Field field)
{
    std::vector<size_t> out;
    QStringList seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        const QString shown = Shown(sources[i].fields, field);
        if (shown.isEmpty() || seen.contains(shown))
            continue;
        seen << shown;
        out.push_back(i);
    }
    // Longest text first; the stable sort keeps sources with equally long texts in their given
    // order.
    std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
        return Shown(sources[a].fields, field).size() > Shown(sources[b].fields, field).size();
    });
    return out;
}

namespace
{

// The card line that keeps a value no field of the merged record holds.
QString KeptLine(Field field, const QString& value)
{
    const FieldEntry& f = Info(field);
    // The backslash has to be doubled first: done last, it would also double the ones just put
    // before commas and semicolons.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(','), QStringLiteral("\\,"))
        .replace(QLatin1Char(';'), QStringLiteral("\\;"));
    if (f.phone)
        return QStringLiteral("TEL;TYPE=%1:%2").arg(QLatin1String(f.card.type), escaped);
    if (field == Field::Mail)
        return QStringLiteral("EMAIL:") + escaped;
    if (field == Field::Web)
        return QStringLiteral("URL:") + escaped;
    // The remaining fields share the NOTE property, so the caption goes in front of the value to
    // tell which field it came from.
    QString caption = QLatin1String(f.editor.text);
    caption.remove(QLatin1Char('&'));
    return QStringLiteral("NOTE:%1: %2").arg(caption.trimmed(), escaped);
}

} // namespace

ContactRecord Merged(const std::vector<Source>& sources, const std::array<int, kFieldCount>& chosen)
{
    ContactRecord out;
    QStringList lines;
    for (const FieldEntry& f : RecordFields()) {
        // A negative or too large index means no choice: the field stays as in a fresh record, and
        // each non-empty text that differs from it becomes a card line below.
        const int from = chosen[size_t(f.field)];
        if (from >= 0 && size_t(from) < sources.size()) {
            if (f.isNumber())
                out.SetNumber(f.field, sources[size_t(from)].fields.Number(f.field));
            else
                out.SetText(f.field, sources[size_t(from)].fields.Text(f.field));
        }
        // The other values of a text are kept; a number (a birthday's part, a height) has one
        // value, and its clash is for the user to settle by the choice.
        if (f.isNumber() || f.field == Field::Name)
            continue;
        // With "Oslo" chosen and sources holding "Oslo", "Bergen" and "Bergen", one line for
        // "Bergen" is added.
        for (const Source& s : sources) {
            const QString value = s.fields.Text(f.field);
            if (!value.isEmpty() && value != out.Text(f.field) &&
                !lines.contains(KeptLine(f.field, value)))
                lines << KeptLine(f.field, value);
        }
    }
    // Every card line of every source once, the first source's first; its UID goes with it.
    QStringList cardLines;
    for (const Source& s : sources)
        for (const QString& line : s.fields.CardLines())
            if (!cardLines.contains(line) &&
                !line.startsWith(QLatin1String("UID"), Qt::CaseInsensitive))
                cardLines << line;
    for (const QString& line : lines)
        if (!cardLines.contains(line))
            cardLines << line;
    // The first source with a UID key supplies the key and its UID card lines, so the result
    // carries one contact's identity. If no source has the key, the result gets no UID, since the
    // loop above left such lines out.
    for (const Source& s : sources) {
        const QString uid = s.fields.KeptValue(QLatin1String(kCardUidKey));
        if (!uid.isEmpty()) {
            out.SetKeptValue(QLatin1String(kCardUidKey), uid);
            for (const QString& line : s.fields.CardLines())
                if (line.startsWith(QLatin1String("UID"), Qt::CaseInsensitive))
                    cardLines.prepend(line);
            break;
        }
    }
    out.SetCardLines(cardLines);
    return out;
}

// Each group is a commit of its own: if a later one throws, the earlier groups stay changed and
// the sources in the remaining groups are still there.
void Apply(const DataPaths& paths, const std::vector<Source>& sources, const QString& group,
           const QString& record, const ContactRecord& merged, const QByteArray& photo)
{
    const QString what =
        QStringLiteral("Merged %1 records into \"%2\"").arg(sources.size()).arg(record);
    // The name must be free in that group, or one of the records merged: never another person's.
    const bool isSource = std::any_of(sources.begin(), sources.end(), [&](const Source& s) {
        return s.group == group && s.record.compare(record, Qt::CaseInsensitive) == 0;
    });
    if (record.trimmed().isEmpty())
        throw RolvikError(QStringLiteral("The merged record needs a name."));
    if (!isSource && IniFile(paths.GroupFile(group)).SectionExists(record))
        throw RolvikError(QStringLiteral("The group \"%1\" already has a record \"%2\" that is not "
                                         "one of those merged: choose another name.")
                              .arg(group, record));
    // The target group comes first, so the merged record is stored before sources in other groups
    // are erased.
    QStringList groups{group};
    for (const Source& s : sources)
        if (!groups.contains(s.group))
            groups << s.group;
    for (const QString& g : groups) {
        std::vector<Records::Write> writes;
        if (g == group) {
            Records::Write w{record, RecordEntries(merged), std::nullopt};
            // An unset photo leaves the stored one alone, whereas an empty one would make
            // Records::Apply delete it.
            if (!photo.isEmpty())
                w.photo = photo;
            writes.push_back(std::move(w));
        }
        QStringList erase;
        // A source whose name the merged record takes over is not erased: Records::Apply would
        // count its photo as stale and delete it after the commit, even one just written.
        for (const Source& s : sources)
            if (s.group == g && !(g == group && s.record.compare(record, Qt::CaseInsensitive) == 0))
                erase << s.record;
        Records::Apply(paths, g, QStringLiteral("merge"), what, writes, erase);
    }
}

} // namespace RecordMerge
