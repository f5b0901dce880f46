/*
 * Decides which records of a parsed file pass one chosen category. A fixed table gives each
 * category its key, its match rule and its pick list, and a choice refers to it by position.
 * FilterRecords turns the choice into a Run, which prepares the typed text once, then asks it
 * about each listed section and gathers the names that match. Text rules compare raw bytes when
 * the typed text is ASCII and decoded strings otherwise.
 */
#include "filter/CategoryFilter.h"

#include "store/AsciiSearch.h"
#include "store/Record.h"
#include "store/RecordTexts.h"

#include <optional>

namespace
{

// Both ends are included, so Numbers(0, 31) has 32 items and an item's position equals its number,
// as the Index rule needs.
QStringList Numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

Category Text(const char* item, const char* key, MatchRule rule)
{
    return {QLatin1String(item), QLatin1String(key), 0, rule, true, {}, -1};
}

// For the Index rule the order of the items is part of the data: an item's position is compared
// with the number stored in the record.
Category Pick(const char* item, const char* key, int keyDefault, MatchRule rule, QStringList items,
              int select)
{
    return {
        QLatin1String(item), QLatin1String(key), keyDefault, rule, false, std::move(items), select};
}

} // namespace

// Built on the first call and kept for the life of the program, so references into it stay valid.
// The first entry must remain the one that matches everything, because FilterRecords falls back to
// position 0.
const std::vector<Category>& Categories()
{
    static const std::vector<Category> categories = [] {
        QStringList signs = ZodiacNames();
        // One more item with an empty text, which selects the records for which ZodiacSign gives
        // an empty result.
        signs << QString();
        using R = MatchRule;
        return std::vector<Category>{
            Pick("[ Show All ]", "", 0, R::All, {QStringLiteral("[ Show All ]")}, 0),
            Pick("Gender", "Gen", kGenUnknown, R::Index, GenderNames(), 2),
            Text("Name (E)", "Name", R::BeginsWith),
            Text("Nick Name (E)", "NName", R::BeginsWith),
            Text("Birth Place (E)", "BP", R::BeginsWith),
            Text("Birth Year (E)", "Year", R::BeginsWith),
            Pick("Birth Month", "Month", kMonthUnknown, R::Index, MonthNames(), 12),
            Pick("Birth Date", "Date", 0, R::Index, Numbers(0, 31), 0),
            Pick("Zodiac", "", 0, R::Sign, signs, 0),
            Pick("Blood Group", "BG", kBloodUnknown, R::Index, BloodGroupNames(), 4),
            Text("Phone Number (R)", "PN", R::Contains),
            Text("HP Number (R)", "HPN", R::Contains),
            Text("Address (R)", "Address", R::Contains),
            Text("E-Mail (R)", "Mail", R::Contains),
            Text("Website (R)", "Web", R::Contains),
            Text("Hobby (R)", "Hobby", R::Contains),
            Text("Ambition (R)", "Ambition", R::Contains),
            Text("Favorite Food (R)", "FFood", R::Contains),
            Text("Favorite Drink (R)", "FDrink", R::Contains),
        };
    }();
    return categories;
}

namespace
{

// A run of one category: what can be prepared once is prepared once.
struct Run {
    // References, not copies: the table entry is static, and the choice must outlive the Run, as
    // it does within FilterRecords.
    const Category& category;
    const FilterChoice& choice;
    IniKey key;
    QString text; // the typed text, lowered for the text rules
    // The same as bytes when it is ASCII: only letters A to Z are lowered, and an ASCII run of
    // the decoded value is the same run of the file's bytes (UTF-8 and Windows-1252 alike), so
    // the text rules can be decided on the bytes, and a record whose bytes lack it anywhere is
    // passed by without reading its keys.
    QByteArray ascii;
    // Set only for a text rule with ASCII text to find. When it is unset, Matches decodes the
    // value and compares strings.
    std::optional<AsciiSearch::Finder> finder;

    // A sign is compared exactly as picked, so its text keeps its case; the other texts are
    // lowered here once rather than for each record.
    Run(const Category& c, const FilterChoice& f)
        : category(c), choice(f), key(c.key),
          text(c.rule == MatchRule::Sign ? f.text : Lowered(f.text))
    {
        if (c.rule == MatchRule::BeginsWith || c.rule == MatchRule::Contains) {
            ascii = AsciiSearch::LoweredAscii(text);
            if (!ascii.isEmpty())
                finder.emplace(ascii);
        }
    }

    bool Matches(const IniSnapshot& file, int record) const
    {
        static const IniKey date(QStringLiteral("Date"));
        static const IniKey month(QStringLiteral("Month"));
        switch (category.rule) {
        case MatchRule::All:
            return true;
        case MatchRule::Index:
            // A record without the key counts as having the default, so picking that item finds it
            // too: a missing Date reads as 0 and matches item "0".
            return file.ReadInteger(record, key, category.keyDefault) == choice.subIndex;
        case MatchRule::Sign:
            // Months are stored from 0, while ZodiacSign is given them from 1.
            return ZodiacSign(file.ReadInteger(record, date, 0),
                              file.ReadInteger(record, month, kMonthUnknown) + 1) == text;
        case MatchRule::BeginsWith: {
            if (finder) {
                // A hit here may lie in another key of the section, so it only rules records out;
                // the value itself is still read and tested.
                if (!finder->In(file.SectionBytes(record)))
                    return false;
                const QByteArrayView value = file.ReadRaw(record, key);
                // The length is tested first because first() requires that many bytes. Typing "an"
                // compares the "An" of "Anna".
                return value.size() >= ascii.size() &&
                       AsciiSearch::EqualsLowered(value.first(ascii.size()), ascii);
            }
            const QString value = file.ReadString(record, key, QString());
            // Empty typed text also ends up here and equals the empty left part of any value, so
            // it keeps all listed records, even those without the key.
            return value.size() >= text.size() && Lowered(value.left(text.size())) == text;
        }
        case MatchRule::Contains: {
            // Unlike BeginsWith, an empty text matches nothing under this rule.
            if (text.isEmpty())
                return false;
            if (finder)
                return finder->In(file.SectionBytes(record)) &&
                       finder->In(file.ReadRaw(record, key));
            const QString value = file.ReadString(record, key, QString());
            return !value.isEmpty() && Lowered(value).contains(text);
        }
        }
        return false;
    }
};

} // namespace

QStringList FilterRecords(const IniSnapshot& file, const FilterChoice& choice)
{
    const auto& categories = Categories();
    // No selection (-1) and a position past the table both fall back to entry 0, which keeps the
    // index below in range.
    const bool all = choice.category < 1 || choice.category >= int(categories.size());
    const Run run(categories[all ? 0 : size_t(choice.category)], choice);
    QStringList kept;
    for (int i = 0; i < file.SectionCount(); ++i)
        if (file.IsListed(i) && run.Matches(file, i))
            kept << file.SectionName(i);
    return kept;
}
