/*
 * Turns a section of a group file into a ContactRecord and back. Keys from the RecordFields table
 * become text or number fields; the others are kept as they stand, numbered card lines among them.
 * ReadRecord takes everything, ReadRecordFields just the fields, and ReadRecordBytes hands out raw
 * bytes, or returns false when those do not suffice. A full read also notes the highest card line
 * number, which WriteRecord later uses to delete the lines a shortened record no longer has.
 */
#include "book/Record.h"

#include "core/IniData.h"
#include "core/TextCodec.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

const IniKeySet& RecordKeys()
{
    static const IniKeySet keys = [] {
        std::vector<IniKey> out;
        for (const FieldEntry& f : RecordFields())
            out.emplace_back(QString(f.key));
        return out;
    }();
    return keys;
}

ContactRecord::ContactRecord()
{
    // Starts from the table's defaults, so a record made for a missing section has the same
    // numbers as one whose number keys are absent.
    for (const FieldEntry& f : RecordFields())
        number_[Index(f.field)] = f.numberDefault;
}

QString ContactRecord::KeptValue(const QString& key) const
{
    for (const auto& [k, v] : kept_)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// An empty value removes the entry and is never stored. Just the first match is changed, and the
// loop is left at once because erase makes the iterator unusable.
void ContactRecord::SetKeptValue(const QString& key, const QString& value)
{
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                kept_.erase(it);
            else
                it->second = value;
            return;
        }
    if (!value.isEmpty())
        kept_.emplace_back(key, value);
}

int CardLineNumber(const QString& key)
{
    if (!key.startsWith(kCardKeyPrefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = key.mid(kCardKeyPrefix.size()).toInt(&ok);
    // The digits must read back exactly as written: after the prefix, "12" gives 12, while "012",
    // "+12" and "0" give 0. SetCardLines and WriteRecord build keys from the number, so another
    // spelling would not lead back to the same key.
    return ok && n > 0 && key.mid(kCardKeyPrefix.size()) == QString::number(n) ? n : 0;
}

// Finds the colon that ends the name and parameters, passing over those inside quotes:
// TEL;X="a:b":123 gives 11, not 8. A quote left open hides the colons after it.
qsizetype CardLineColon(const QString& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[i] == QLatin1Char(':') && !quoted)
            return i;
    }
    return -1;
}

// Returns the bare upper-case name and where the value starts, or -1 without a colon:
// item1.email;type=work:a@b gives EMAIL and 22. With no colon, left(-1) returns the whole line, so
// the name is still found.
std::pair<QString, qsizetype> CardLineName(const QString& line)
{
    const qsizetype colon = CardLineColon(line);
    QString name = line.left(colon).section(QLatin1Char(';'), 0, 0);
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
    return {name, colon < 0 ? -1 : colon + 1};
}

std::pair<QString, QString> CardLineProperty(const QString& line)
{
    const auto [name, at] = CardLineName(line);
    // Covers both a line without a colon (-1) and one that starts with it (1), which has no name.
    if (at <= 1)
        return {};
    QString value = line.mid(at);
    value.remove(QLatin1Char('\\'));
    if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        value = value.mid(4);
    return {name, value};
}

QStringList SplitMailAddresses(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList out;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
        if (part.contains(QLatin1Char('@')))
            out << part;
    return out;
}

// The Mail field comes first, then the EMAIL card lines in the order of their numbers. Of
// addresses that differ in case alone, the first spelling stays.
QStringList MailAddresses(const ContactRecord& record)
{
    QStringList out;
    const auto add = [&out](const QString& text) {
        for (const QString& address : SplitMailAddresses(text))
            if (!out.contains(address, Qt::CaseInsensitive))
                out << address;
    };
    add(record.Text(Field::Mail));
    for (const QString& line : record.CardLines())
        if (const auto [name, value] = CardLineProperty(line); name == QLatin1String("EMAIL"))
            add(value);
    return out;
}

bool ContactRecord::HasCardLines() const
{
    return std::any_of(kept_.cbegin(), kept_.cend(),
                       [](const auto& entry) { return CardLineNumber(entry.first) > 0; });
}

QStringList ContactRecord::CardLines() const
{
    std::vector<std::pair<int, QString>> numbered;
    for (const auto& [k, v] : kept_)
        if (const int n = CardLineNumber(k))
            numbered.emplace_back(n, v);
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (auto& [n, line] : numbered)
        out << line;
    return out;
}

// Replaces the card lines as a whole, numbered from 1 without gaps and placed after the other kept
// entries. cardSlots_ stays as it was read, so WriteRecord can still delete the numbers no longer
// used.
void ContactRecord::SetCardLines(const QStringList& lines)
{
    Entries kept;
    for (auto& entry : kept_)
        if (!CardLineNumber(entry.first))
            kept.push_back(std::move(entry));
    for (qsizetype i = 0; i < lines.size(); ++i)
        kept.emplace_back(kCardKeyPrefix + QString::number(i + 1), lines[i]);
    kept_ = std::move(kept);
}

void ContactRecord::DropUid()
{
    SetKeptValue(QLatin1String(kCardUidKey), {});
    QStringList lines = CardLines();
    const qsizetype before = lines.size();
    lines.removeIf([](const QString& l) {
        return l.startsWith(QLatin1String("UID:"), Qt::CaseInsensitive) ||
               l.startsWith(QLatin1String("UID;"), Qt::CaseInsensitive);
    });
    // Renumbering is done just when a line went; otherwise the keys keep the numbers they had,
    // gaps included.
    if (lines.size() != before)
        SetCardLines(lines);
}

ContactRecord ReadRecord(const IniSnapshot& file, const QString& section)
{
    const int index = file.IndexOf(section);
    return index < 0 ? ContactRecord() : ReadRecord(file, index);
}

namespace
{

// Which of the 27 the bytes of a key are (ASCII, without regard to case); -1 for none. Keys of
// the same length are few, so a record read whole costs what its fields cost.
int FieldOfKey(QByteArrayView key)
{
    // The table's positions grouped by key length, built once. Each key in RecordFields must stay
    // shorter than 16 characters, as its length is the index into this array.
    static const auto byLength = [] {
        std::array<std::vector<int>, 16> out;
        for (int i = 0; i < kFieldCount; ++i)
            out[size_t(RecordFields()[size_t(i)].key.size())].push_back(i);
        return out;
    }();
    if (key.size() >= qsizetype(byLength.size()))
        return -1;
    for (const int i : byLength[size_t(key.size())])
        if (qstrnicmp(key.data(), RecordFields()[size_t(i)].key.data(), size_t(key.size())) == 0)
            return i;
    return -1;
}

QString Decoded(QByteArrayView bytes)
{
    return bytes.data() ? TextCodec::Decode(bytes.data(), bytes.size()) : QString();
}

// The fields from their values as the file holds them (null: the key is missing).
void SetFields(ContactRecord& record, const std::array<QByteArrayView, kFieldCount>& raw)
{
    for (size_t i = 0; i < raw.size(); ++i) {
        const FieldEntry& f = RecordFields()[i];
        int number = 0;
        if (f.isNumber())
            record.SetNumber(
                f.field, IniFile::ParseInteger(Decoded(raw[i]), number) ? number : f.numberDefault);
        else
            record.SetText(f.field, Decoded(raw[i]));
    }
}

} // namespace

ContactRecord ReadRecord(const IniSnapshot& file, int index)
{
    // The fields and the other keys in one pass over the section's lines: exports read 100,000
    // records this way.
    ContactRecord record;
    std::array<QByteArrayView, kFieldCount> raw{};
    ContactRecord::Entries kept;
    int cardLines = 0;
    file.ForEachEntry(index, [&](QByteArrayView key, QByteArrayView value) {
        if (const int field = FieldOfKey(key); field >= 0) {
            // Non-null data marks a key as seen, so an empty value is stored as a non-null empty
            // view. Without that, an empty first entry would be overwritten by a second one with
            // the same key.
            if (!raw[size_t(field)].data()) // a key that stands twice reads as its first
                raw[size_t(field)] = value.data() ? value : QByteArrayView("", 0);
            return;
        }
        QString name = TextCodec::Decode(key.data(), key.size());
        cardLines = std::max(cardLines, CardLineNumber(name));
        kept.emplace_back(std::move(name), TextCodec::Decode(value.data(), value.size()));
    });
    SetFields(record, raw);
    record.SetKept(std::move(kept));
    record.cardSlots_ = cardLines;
    return record;
}

// Gives the fields as undecoded bytes, which spares a string for each. False means the bytes do
// not tell the whole record: it has card lines, a text that is not valid UTF-8, or a number in
// another form. By then text and uid are set, but number may be filled in part or not at all.
bool ReadRecordBytes(const IniSnapshot& file, int index,
                     std::array<QByteArrayView, kFieldCount>& text,
                     std::array<int, kFieldCount>& number, QByteArrayView* uid)
{
    text.fill(QByteArrayView());
    if (uid)
        *uid = QByteArrayView();
    // ReadRecord tells its fields by their ASCII spelling (FieldOfKey); so does this.
    static const IniKeySet asciiKeys(
        [] {
            std::vector<IniKey> keys;
            for (size_t k = 0; k < RecordKeys().size(); ++k)
                keys.push_back(RecordKeys()[k]);
            return keys;
        }(),
        true);
    bool cardLines = false;
    // Kept per thread so that its memory serves again from one record to the next.
    thread_local std::vector<QByteArrayView> values;
    file.ReadRaw(index, asciiKeys, values, [&](QByteArrayView key, QByteArrayView value) {
        if (uid && !uid->data() && key.size() == 3 && qstrnicmp(key.data(), kCardUidKey, 3) == 0)
            *uid = value;
        cardLines = cardLines || CardLineNumber(TextCodec::Decode(key.data(), key.size())) > 0;
    });
    // The copy has no bound of its own: it relies on one value for each key, in the order of
    // RecordKeys.
    std::copy(values.begin(), values.end(), text.begin());
    if (cardLines)
        return false;
    for (const FieldEntry& f : RecordFields()) {
        // Indexed by the field here but by table position in SetFields; the two agree as long as
        // RecordFields lists the fields in the order of their enum values.
        const QByteArrayView v = text[size_t(f.field)];
        if (!f.isNumber()) {
            if (!TextCodec::IsValidUtf8(v.data(), v.size()))
                return false;
            continue;
        }
        // Plain decimal only: ReadRecord would read the other forms.
        if (!v.isEmpty() && !IniFile::ParsePlainInteger(v, number[size_t(f.field)]))
            return false;
        if (v.isEmpty())
            number[size_t(f.field)] = f.numberDefault;
    }
    return true;
}

// Skips the other keys, so the record's Kept() is empty and HasCardLines() is false whatever the
// section holds. Use ReadRecord where those matter.
ContactRecord ReadRecordFields(const IniSnapshot& file, int index)
{
    thread_local std::vector<QByteArrayView> values;
    file.ReadRaw(index, RecordKeys(), values);
    std::array<QByteArrayView, kFieldCount> raw{};
    std::copy(values.begin(), values.end(), raw.begin());
    ContactRecord record;
    SetFields(record, raw);
    return record;
}

namespace
{

// The rule RecordEntries and WriteRecord share: empty texts are left out, while numbers are stored
// even at their default and Name even when empty.
bool Stored(const FieldEntry& f, const ContactRecord& record)
{
    return f.isNumber() || !record.Text(f.field).isEmpty() || f.field == Field::Name;
}

} // namespace

std::vector<std::pair<QString, QString>> RecordEntries(const ContactRecord& record)
{
    std::vector<std::pair<QString, QString>> out;
    out.reserve(RecordFields().size() + record.Kept().size());
    for (const FieldEntry& f : RecordFields())
        if (Stored(f, record))
            out.emplace_back(QString(f.key), f.isNumber() ? QString::number(record.Number(f.field))
                                                          : record.Text(f.field));
    out.insert(out.end(), record.Kept().begin(), record.Kept().end());
    return out;
}

void WriteRecord(IniFile::Batch& batch, const QString& section, const ContactRecord& record)
{
    for (const FieldEntry& f : RecordFields()) {
        // A text that was emptied has its key deleted, or the old value would stay in the section.
        if (!Stored(f, record))
            batch.DeleteKey(section, f.key);
        else if (f.isNumber())
            batch.WriteInteger(section, f.key, record.Number(f.field));
        else
            batch.WriteString(section, f.key, record.Text(f.field));
    }
    int lines = 0;
    for (const auto& [key, value] : record.Kept()) {
        batch.WriteString(section, key, value);
        lines = std::max(lines, CardLineNumber(key));
    }
    // Deletes the card lines past the highest one kept: a record read with 5 and now holding 3
    // loses keys 4 and 5.
    for (int n = lines + 1; n <= record.cardSlots_; ++n)
        batch.DeleteKey(section, kCardKeyPrefix + QString::number(n));
}

QString RecordNameFrom(const QString& typed)
{
    // Blanks around the name are trimmed: Windows trims them from every section name it is
    // given, so a name saved with them could never be found again as typed.
    QString name = Ini::TrimBlanks(typed);
    // Square brackets delimit a section header in the file, so "Smith [home]" becomes "Smith
    // (home)".
    name.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return name;
}
