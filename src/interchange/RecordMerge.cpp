#include "interchange/RecordMerge.h"

#include "book/RecordTexts.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace RecordMerge
{

QString Shown(const ContactRecord& record, Field field)
{
    const FieldEntry& f = Info(field);
    if (!f.isNumber())
        return record.Text(field);
    const int n = record.Number(field);
    if (n == f.numberDefault)
        return {};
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
    QString caption = QLatin1String(f.editor.text);
    caption.remove(QLatin1Char('&'));
    return QStringLiteral("NOTE:%1: %2").arg(caption.trimmed(), escaped);
}

} // namespace

namespace
{

// Properties a card has one of: the first record's stays, the chosen value goes over it.
bool SingleValued(const QString& name)
{
    static const QStringList single = {"FN",         "N",    "NICKNAME", "BDAY",  "GENDER",
                                       "X-GENDER",   "ORG",  "TITLE",    "UID",   "VERSION",
                                       "CATEGORIES", "KIND", "REV",      "PRODID"};
    return single.contains(name);
}

// The fields whose card property a card may hold several of, each with the line that says the
// field's value: the one a reader takes must be the chosen one, or the writer would write the
// chosen value over it and lose what it held.
std::optional<QString> LineOfChosen(Field field, const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    const FieldEntry& f = Info(field);
    if (f.phone || field == Field::Mail || field == Field::Web)
        return KeptLine(field, value);
    return std::nullopt;
}

} // namespace

ContactRecord Merged(const std::vector<Source>& sources, const std::array<int, kFieldCount>& chosen)
{
    ContactRecord out;
    for (const FieldEntry& f : RecordFields()) {
        const int from = chosen[size_t(f.field)];
        if (from < 0 || size_t(from) >= sources.size())
            continue;
        if (f.isNumber())
            out.SetNumber(f.field, sources[size_t(from)].fields.Number(f.field));
        else
            out.SetText(f.field, sources[size_t(from)].fields.Text(f.field));
    }
    // Every card line of every record once; of a property a card has one of, the first's.
    QStringList lines;
    QStringList singles;
    for (const Source& s : sources)
        for (const QString& line : s.fields.CardLines()) {
            const auto p = VCard::ParseLine(line);
            if (lines.contains(line) || !p)
                continue;
            if (SingleValued(p->name)) {
                if (singles.contains(p->name))
                    continue;
                singles << p->name;
            }
            lines << line;
        }
    // The values no field holds now: each of them kept as a line, unless a line has it.
    const auto holds = [&lines](Field field, const QString& value) {
        const FieldEntry& f = Info(field);
        const QString name = f.phone                ? QStringLiteral("TEL")
                             : field == Field::Mail ? QStringLiteral("EMAIL")
                             : field == Field::Web  ? QStringLiteral("URL")
                                                    : QString();
        if (name.isEmpty())
            return false;
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            const auto p = VCard::ParseLine(line);
            return p && p->name == name && p->Text().trimmed() == value;
        });
    };
    for (const FieldEntry& f : RecordFields()) {
        if (f.isNumber() || f.field == Field::Name)
            continue;
        for (const Source& s : sources) {
            const QString value = s.fields.Text(f.field);
            if (value.isEmpty() || value == out.Text(f.field) || holds(f.field, value) ||
                lines.contains(KeptLine(f.field, value)))
                continue;
            lines << KeptLine(f.field, value);
        }
    }
    // With lines, the chosen phone, e-mail address and web address stand first of their kind,
    // so that a reader of the card takes them for the fields.
    if (!lines.isEmpty())
        for (const FieldEntry& f : RecordFields()) {
            const auto chosenLine = LineOfChosen(f.field, out.Text(f.field));
            if (!chosenLine)
                continue;
            const auto p = VCard::ParseLine(*chosenLine);
            qsizetype at = -1;
            for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
                const auto q = VCard::ParseLine(lines[i]);
                if (q && q->name == p->name && q->Text().trimmed() == out.Text(f.field) &&
                    (!f.phone || q->Types() == p->Types()))
                    at = i;
            }
            const QString line = at >= 0 ? lines.takeAt(at) : *chosenLine;
            lines.prepend(line);
        }
    for (const Source& s : sources) {
        const QString uid = s.fields.KeptValue(QLatin1String(kCardUidKey));
        if (!uid.isEmpty()) {
            out.SetKeptValue(QLatin1String(kCardUidKey), uid);
            break;
        }
    }
    out.SetCardLines(lines);
    return out;
}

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
    QStringList groups{group};
    for (const Source& s : sources)
        if (!groups.contains(s.group))
            groups << s.group;
    for (const QString& g : groups) {
        std::vector<Records::Write> writes;
        if (g == group) {
            Records::Write w{record, RecordEntries(merged), std::nullopt};
            if (!photo.isEmpty())
                w.photo = photo;
            writes.push_back(std::move(w));
        }
        QStringList erase;
        for (const Source& s : sources)
            if (s.group == g && !(g == group && s.record.compare(record, Qt::CaseInsensitive) == 0))
                erase << s.record;
        Records::Apply(paths, g, QStringLiteral("merge"), what, writes, erase);
    }
}

} // namespace RecordMerge
