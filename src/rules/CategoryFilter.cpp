#include "rules/CategoryFilter.h"

#include "core/Parallel.h"

#include "book/Record.h"
#include "book/RecordTexts.h"
#include "core/AsciiSearch.h"

#include <optional>

namespace
{

QStringList Numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// The items of a pick category: the key's own list.
QStringList PickItems(Field field)
{
    switch (field) {
    case Field::Gen:
        return GenderNames();
    case Field::Month:
        return MonthNames();
    case Field::BG:
        return BloodGroupNames();
    default:
        return Numbers(0, 31);
    }
}

Category FromEntry(const CategoryEntry& entry)
{
    using R = CategoryRule;
    const QString item = QLatin1String(entry.caption);
    const FieldEntry& f = Info(entry.field);
    switch (entry.rule) {
    case R::All:
        return {item, {}, 0, MatchRule::All, false, {item}, 0};
    case R::Sign: {
        QStringList signs = ZodiacNames();
        signs << QString();
        return {item, {}, 0, MatchRule::Sign, false, signs, 0};
    }
    case R::Pick:
        return {
            item,           f.key, f.numberDefault, MatchRule::Index, false, PickItems(entry.field),
            f.numberDefault};
    case R::BeginsWith:
    case R::Contains:
        break;
    }
    return {item, f.key, 0, entry.rule == R::Contains ? MatchRule::Contains : MatchRule::BeginsWith,
            true, {},    -1};
}

} // namespace

const std::vector<Category>& Categories()
{
    static const std::vector<Category> categories = [] {
        std::vector<Category> out;
        for (const CategoryEntry& entry : FieldCatalogue::kCategories)
            out.push_back(FromEntry(entry));
        return out;
    }();
    return categories;
}

namespace
{

// A run of one category: what can be prepared once is prepared once.
struct Run {
    const Category& category;
    const FilterChoice& choice;
    IniKey key;
    QString text; // the typed text, lowered for the text rules
    // The same as bytes when it is ASCII: only letters A to Z are lowered, and an ASCII run of
    // the decoded value is the same run of the file's bytes (UTF-8 and Windows-1252 alike), so
    // the text rules can be decided on the bytes, and a record whose bytes lack it anywhere is
    // passed by without reading its keys.
    QByteArray ascii;
    std::optional<AsciiSearch::Finder> finder;
    AsciiSearch::Scan scan;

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

    // Asked record by record in file order.
    bool Matches(const IniSnapshot& file, int record)
    {
        const IniKey& date = KeyOf(Field::Date);
        const IniKey& month = KeyOf(Field::Month);
        switch (category.rule) {
        case MatchRule::All:
            return true;
        case MatchRule::Index:
            return file.ReadInteger(record, key, category.keyDefault) == choice.subIndex;
        case MatchRule::Sign:
            return ZodiacSign(file.ReadInteger(record, date, 0),
                              file.ReadInteger(record, month, kMonthUnknown) + 1) == text;
        case MatchRule::BeginsWith: {
            if (finder) {
                if (!scan.In(*finder, file.Bytes(), file.SectionBytes(record)))
                    return false;
                const QByteArrayView value = file.ReadRaw(record, key);
                return value.size() >= ascii.size() &&
                       AsciiSearch::EqualsLowered(value.first(ascii.size()), ascii);
            }
            const QString value = file.ReadString(record, key, QString());
            return value.size() >= text.size() && Lowered(value.left(text.size())) == text;
        }
        case MatchRule::Contains: {
            if (text.isEmpty())
                return false;
            if (finder)
                return scan.In(*finder, file.Bytes(), file.SectionBytes(record)) &&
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
    const bool all = choice.category < 1 || choice.category >= int(categories.size());
    const Category& category = categories[all ? 0 : size_t(choice.category)];
    // A large group is run in blocks side by side, each with a run of its own (whose search
    // goes on through the block), the names kept taken in file order.
    QStringList kept;
    Parallel::InBlocks(
        static_cast<size_t>(file.SectionCount()),
        [&](size_t first, size_t end) {
            Run run(category, choice);
            QStringList names;
            for (int i = static_cast<int>(first); i < static_cast<int>(end); ++i)
                if (file.IsListed(i) && run.Matches(file, i))
                    names << file.SectionName(i);
            return names;
        },
        [&kept](size_t, QStringList& names) { kept += std::move(names); });
    return kept;
}
