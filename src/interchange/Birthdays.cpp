#include "interchange/Birthdays.h"

#include "book/Record.h"
#include "core/IniFile.h"
#include "core/Parallel.h"
#include "core/TextCodec.h"

#include <QDate>
#include <QHash>

std::optional<int> BirthdaySerial(const QString& yearText, int monthIndex, int day, int currentYear)
{
    int year = 0;
    if (!IniFile::ParseInteger(yearText, year))
        year = 0;
    if (day == 0 || year == 0 || monthIndex < 0 || monthIndex > 11)
        return std::nullopt;
    // One or two digits as typed: the century window of 50 years back.
    const QString digits = yearText.trimmed();
    if (year > 0 && year < 100 && digits.size() <= 2) {
        const int windowStart = currentYear - 50;
        year += windowStart - windowStart % 100;
        if (year < windowStart)
            year += 100;
    }
    // The calendar holds the years 1 to 9999; Qt's dates reach further (before year 1 and
    // past 9999), which would give serials no calendar program reads as a date.
    const QDate date(year, monthIndex + 1, day);
    if (!date.isValid() || year < 1 || year > 9999)
        return std::nullopt;
    return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

int ExportBirthdays(const QString& groupFile, const QString& targetFile, int currentYear)
{
    const IniSnapshot group = IniFile(groupFile).Snapshot();
    // The four keys in one pass over each section's lines.
    enum { kYear, kMonth, kDate, kName };
    const IniKeySet keys(
        {KeyOf(Field::Year), KeyOf(Field::Month), KeyOf(Field::Date), KeyOf(Field::Name)});
    struct Birthday {
        QString key;
        QByteArray folded;
        int serial;
    };
    // The records are read in blocks side by side, and their birthdays taken in file order.
    // Each block gives each name once, where it first stands, with its last record's birthday,
    // and how many records had one.
    struct Block {
        std::vector<Birthday> found;
        int records = 0;
    };
    const auto read = [&](size_t first, size_t end) {
        Block block;
        std::vector<Birthday>& found = block.found;
        QHash<QByteArray, size_t> at;
        std::vector<QByteArrayView> raw;
        const auto text = [&raw](int k, const QString& def) {
            const QByteArrayView v = raw[size_t(k)];
            return v.data() ? TextCodec::Decode(v.data(), v.size()) : def;
        };
        const auto number = [&](int k) {
            int value;
            return IniFile::ParseInteger(text(k, QString()), value) ? value : 0;
        };
        for (int s = int(first); s < int(end); ++s) {
            if (!group.IsListed(s))
                continue;
            group.ReadRaw(s, keys, raw);
            const auto serial =
                BirthdaySerial(text(kYear, QString()), number(kMonth), number(kDate), currentYear);
            if (!serial)
                continue;
            QString key = IniFile::TrimName(text(kName, QStringLiteral("Anonymous")));
            // A name the file cannot hold as a key skips that record only.
            if (!IniFile::CanWriteKey(key))
                continue;
            QByteArray folded = TextCodec::FoldCase(key);
            ++block.records;
            if (const auto it = at.constFind(folded); it != at.constEnd()) {
                found[*it].serial = *serial;
            } else {
                at.insert(folded, found.size());
                found.push_back({std::move(key), std::move(folded), *serial});
            }
        }
        return block;
    };
    // The entries already there stay, in their order; a name met again takes its new value.
    // They are gathered first and the section is written once: a key-by-key write of 100,000
    // records would search the section for every one of them.
    IniFile::Batch batch{IniFile(targetFile)};
    const IniSnapshot existing = IniFile(targetFile).Snapshot();
    std::vector<std::pair<QString, QString>> entries;
    QHash<QByteArray, size_t> where;
    if (const int b = existing.IndexOf(QStringLiteral("Birthday")); b >= 0)
        entries = existing.ReadEntries(b);
    for (size_t i = 0; i < entries.size(); ++i)
        where.insert(TextCodec::FoldCase(entries[i].first), i);
    int written = 0;
    Parallel::InBlocks(size_t(group.SectionCount()), read, [&](size_t, Block& block) {
        for (Birthday& birthday : block.found) {
            if (const auto it = where.constFind(birthday.folded); it != where.constEnd()) {
                entries[*it].second = QString::number(birthday.serial);
            } else {
                where.insert(birthday.folded, entries.size());
                entries.emplace_back(std::move(birthday.key), QString::number(birthday.serial));
            }
        }
        written += block.records;
    });
    if (written > 0)
        batch.WriteSection(QStringLiteral("Birthday"), entries);
    batch.Commit();
    return written;
}
