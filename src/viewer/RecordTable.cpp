/*
 * Turns group files into the rows of a grid and works out what each cell says. ListRecords takes a
 * snapshot of each group with a valid name, stores it with AddSource and appends a pair of source
 * and section numbers for every record that passes the name or tag test. Cell, Cells and
 * BuiltInValues read the snapshots on demand, and kSources tells for each column which key to read
 * and how to make text of it. Sorting moves only the number pairs: SortOrder works out an order
 * and Reorder applies it. Column numbers tie the tables here together, so a moved column has to
 * move in all of them.
 */
#include "viewer/RecordTable.h"

#include "store/Record.h"
#include "store/RecordTexts.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace
{

// Where a column's value comes from.
enum class From { Group, Section, Text, Gender, Month, Day, Zodiac, Blood };

// One column's recipe: how its text is made, and the INI key behind it. The key is empty where the
// value is not read from a single key, as for the group, the record name and the zodiac sign.
struct ColumnSource {
    From from;
    const char* key;
};

// The index is the column number, in the order of ViewerColumns. The fixed positions 2, 7, 8 and
// 10 read in Cells and BuiltInValues (gender, month, day, blood group) and the numbers in
// kBuiltInColumns count on this order too.
const std::array<ColumnSource, kViewerColumnCount> kSources = {{
    {From::Group, ""},         {From::Section, ""},     {From::Gender, "Gen"},
    {From::Text, "Name"},      {From::Text, "NName"},   {From::Text, "BP"},
    {From::Text, "Year"},      {From::Month, "Month"},  {From::Day, "Date"},
    {From::Zodiac, ""},        {From::Blood, "BG"},     {From::Text, "Occupation"},
    {From::Text, "PN"},        {From::Text, "HPN"},     {From::Text, "Fax"},
    {From::Text, "BBPIN"},     {From::Text, "Address"}, {From::Text, "Mail"},
    {From::Text, "Web"},       {From::Text, "FB"},      {From::Text, "TWT"},
    {From::Text, "Instagram"}, {From::Text, "Hobby"},   {From::Text, "Ambition"},
    {From::Text, "FFood"},     {From::Text, "FDrink"},  {From::Text, "Tag"},
}};

// The keys read by name rather than by column.
struct NamedKeys {
    IniKey gen{QStringLiteral("Gen")}, month{QStringLiteral("Month")}, date{QStringLiteral("Date")},
        blood{QStringLiteral("BG")}, company{QStringLiteral("Company")},
        name{QStringLiteral("Name")}, tag{QStringLiteral("Tag")};
};

const NamedKeys& Keys()
{
    // Built at the first call and shared from then on, so the keys are not made again for every
    // cell.
    static const NamedKeys keys;
    return keys;
}

// Every key a row shows, and Company, in one list for a one-pass read: index = column, and
// kCompany after the columns.
constexpr size_t kCompany = kViewerColumnCount;
const std::vector<IniKey>& RowKeys()
{
    // Also built once. It holds kViewerColumnCount + 1 keys, and the position of a key here is the
    // position of its value in the list that ReadStrings fills.
    static const std::vector<IniKey> keys = [] {
        std::vector<IniKey> all;
        for (const ColumnSource& c : kSources)
            all.emplace_back(QLatin1String(c.key));
        all.emplace_back(QStringLiteral("Company"));
        // Columns without a key of their own read nothing.
        return all;
    }();
    return keys;
}

int IntegerOr(const QString& text, int def)
{
    int value;
    // value is set only when parsing succeeds, and is not looked at otherwise. Text that is no
    // integer gives def.
    return IniFile::ParseInteger(text, value) ? value : def;
}

QString ItemText(const QStringList& items, int index)
{
    // Stored numbers come from a file and may lie outside the list, such as -1 or a number past
    // its end; those show as an empty cell.
    return index >= 0 && index < items.size() ? items[index] : QString();
}

// The 22 built-in values in their order, by the column that shows them; -1: Company, which has
// no column.
constexpr std::array<int, 22> kBuiltInColumns = {2,  4,  5,  6,  7,  8,  9,  10, 11, -1, 12,
                                                 13, 14, 15, 17, 24, 25, 22, 20, 19, 21, 23};

} // namespace

const std::array<ViewerColumn, kViewerColumnCount>& ViewerColumns()
{
    // Captions and design widths by column number, in the same order as kSources. The page may
    // widen a column beyond this width, but does not make it narrower.
    static const std::array<ViewerColumn, kViewerColumnCount> columns = {{
        {"Group", 87},          {"Record Name", 100},    {"Gender", 50},      {"Name", 150},
        {"Nick Name", 75},      {"Birth Place", 75},     {"B. Year", 50},     {"B. Month", 75},
        {"B. Date", 50},        {"Zodiac", 75},          {"Blood Group", 75}, {"Ocupation", 100},
        {"Phone", 100},         {"Mobile", 120},         {"Fax", 80},         {"BB PIN", 80},
        {"Address", 100},       {"E-Mail", 100},         {"Website", 100},    {"Facebook", 80},
        {"Twitter", 80},        {"Instagram", 80},       {"Hoby", 75},        {"Ambition", 75},
        {"Favorite Food", 100}, {"Favorite Drink", 100}, {"Tag", 80},
    }};
    return columns;
}

QString GridView::HeaderCaption(int column)
{
    return column >= 0 && column < kViewerColumnCount
               ? QString::fromLatin1(ViewerColumns()[static_cast<size_t>(column)].caption)
               : QString();
}

// --- tag rules ------------------------------------------------------------------------------

QString TrimSpacesAndControls(const QString& text)
{
    // Everything up to and including the space character goes, so tabs, line ends and other
    // control characters too; a no-break space stays. For "  a b " b stops at 2 and e at 5, which
    // leaves "a b". Text of nothing but spaces ends with b equal to e and gives an empty string.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

QStringList SplitTerms(const QString& text)
{
    // One comma at the end does not start another term: "red, blue," splits into three pieces,
    // loses the empty last one and gives "red" and "blue". An empty piece in the middle is kept as
    // a term.
    QStringList pieces = text.split(QLatin1Char(','));
    if (text.endsWith(QLatin1Char(',')))
        pieces.removeLast();
    for (QString& piece : pieces)
        piece = TrimSpacesAndControls(piece);
    return pieces;
}

QString BuiltInTagText(const QStringList& builtInValues)
{
    // Each value gets a comma in front, so the result can be put straight after a record's own
    // tags. One empty value leaves no gap: "A", "", "B" gives ",A,,B" and then ",A,B". Two in a
    // row give ",A,,,B", which becomes ",A,,B" and keeps one empty entry.
    QString text;
    for (const QString& value : builtInValues)
        text += QLatin1Char(',') + value;
    // QString::replace goes left to right and never looks again at what it wrote.
    return text.replace(QStringLiteral(",,"), QStringLiteral(","));
}

namespace
{

// Trims by the same rule as TrimSpacesAndControls, but returns a view into the caller's text,
// which must outlive it. The two have to stay alike, or the two forms of ContainsAllTags would
// disagree.
QStringView TrimmedView(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

} // namespace

bool ContainsAllTags(const QStringList& terms, const QString& tagText)
{
    // The entries as SplitTerms cuts them, looked at in place instead of copied.
    if (terms.isEmpty())
        return false;
    // Only a view of tagText: chopping the last comma shortens the view and leaves the string as
    // it is. This drops the same empty last piece that SplitTerms drops.
    QStringView body(tagText);
    if (tagText.endsWith(QLatin1Char(',')))
        body.chop(1);
    for (const QString& term : terms) {
        const QStringView t = TrimmedView(term);
        bool found = false;
        for (const QStringView entry : body.tokenize(QLatin1Char(','))) {
            // Whole entries are compared, without regard to case: the term "art" finds "Art" but
            // not "party".
            if (TrimmedView(entry).compare(t, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

bool ContainsAllTags(const QStringList& terms, const QStringList& tags)
{
    // No terms match nothing, as in the overload above; without this check the loop would be
    // skipped and every record would match.
    if (terms.isEmpty())
        return false;
    for (const QString& term : terms) {
        const QString t = TrimSpacesAndControls(term);
        const bool found = std::any_of(tags.begin(), tags.end(), [&t](const QString& tag) {
            return TrimSpacesAndControls(tag).compare(t, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return false;
    }
    return true;
}

// --- the rows -------------------------------------------------------------------------------

void RecordTable::Clear()
{
    // Rows hold indexes into sources_, so the two are emptied together.
    rows_.clear();
    sources_.clear();
}

int RecordTable::AddSource(const QString& group, IniSnapshot file)
{
    sources_.push_back({group, std::move(file)});
    // The index stays valid until Clear, since sources are only added at the end; Append takes it
    // as the first half of a row.
    return static_cast<int>(sources_.size()) - 1;
}

// Reads one cell straight from the snapshot. Neither index is checked here, so the caller must
// pass valid ones, as Cell does after its range test.
QString RecordTable::Value(int source, int section, int column) const
{
    const Source& s = sources_[static_cast<size_t>(source)];
    const ColumnSource& c = kSources[static_cast<size_t>(column)];
    switch (c.from) {
    case From::Group:
        return s.group;
    case From::Section:
        return s.file.SectionName(section);
    case From::Text:
        return s.file.ReadString(section, RowKeys()[static_cast<size_t>(column)], QString());
    case From::Gender:
        return ItemText(GenderNames(), s.file.ReadInteger(section, Keys().gen, kGenUnknown));
    case From::Month:
        return ItemText(MonthNames(), s.file.ReadInteger(section, Keys().month, kMonthUnknown));
    case From::Day:
        return QString::number(s.file.ReadInteger(section, Keys().date, 0));
    case From::Zodiac:
        // The month is stored counting from 0, as an index into MonthNames, while ZodiacSign takes
        // it counting from 1: a stored 0 is passed as 1.
        return ZodiacSign(s.file.ReadInteger(section, Keys().date, 0),
                          s.file.ReadInteger(section, Keys().month, kMonthUnknown) + 1);
    case From::Blood:
        return ItemText(BloodGroupNames(),
                        s.file.ReadInteger(section, Keys().blood, kBloodUnknown));
    }
    return {};
}

QString RecordTable::Cell(int column, int row) const
{
    if (column < 0 || column >= kViewerColumnCount || row < 0 || row >= Count())
        return {};
    const Row& r = rows_[static_cast<size_t>(row)];
    return Value(r.source, r.section, column);
}

void RecordTable::Cells(int row, std::array<QString, kViewerColumnCount>& cells) const
{
    // Fills a whole row with the same texts that Cell gives one by one, but goes through the
    // section once instead of once per key. The row number is not checked here. A change to how a
    // column is shown has to be made in Value, here and in BuiltInValues.
    const Row& r = rows_[static_cast<size_t>(row)];
    // Kept between calls so that the list is not allocated for each row. There is one per thread,
    // so listing in the background and drawing do not share it.
    thread_local std::vector<QString> raw;
    File(r.source).ReadStrings(r.section, RowKeys(), raw);
    // Month and day are parsed before the loop because the zodiac column needs both of them
    // besides their own columns.
    const int month = IntegerOr(raw[7], kMonthUnknown);
    const int day = IntegerOr(raw[8], 0);
    for (int c = 0; c < kViewerColumnCount; ++c) {
        QString& cell = cells[static_cast<size_t>(c)];
        switch (kSources[static_cast<size_t>(c)].from) {
        case From::Group:
            cell = sources_[static_cast<size_t>(r.source)].group;
            break;
        case From::Section:
            cell = File(r.source).SectionName(r.section);
            break;
        case From::Text:
            cell = raw[static_cast<size_t>(c)];
            break;
        case From::Gender:
            cell = ItemText(GenderNames(), IntegerOr(raw[2], kGenUnknown));
            break;
        case From::Month:
            cell = ItemText(MonthNames(), month);
            break;
        case From::Day:
            cell = QString::number(day);
            break;
        case From::Zodiac:
            cell = ZodiacSign(day, month + 1);
            break;
        case From::Blood:
            cell = ItemText(BloodGroupNames(), IntegerOr(raw[10], kBloodUnknown));
            break;
        }
    }
}

QStringList RecordTable::BuiltInValues(int source, int section) const
{
    // One pass over the section's lines for all of them: the tag search reads every record.
    thread_local std::vector<QString> raw;
    File(source).ReadStrings(section, RowKeys(), raw);
    const int gen = IntegerOr(raw[2], kGenUnknown);
    const int month = IntegerOr(raw[7], kMonthUnknown);
    const int day = IntegerOr(raw[8], 0);
    const int blood = IntegerOr(raw[10], kBloodUnknown);
    QStringList values;
    values.reserve(static_cast<qsizetype>(kBuiltInColumns.size()));
    for (const int column : kBuiltInColumns) {
        // -1 stands for Company, which is plain text but has no column, so it must not be used as
        // an index into kSources. The default branch then takes its value from the place after the
        // last column.
        switch (column < 0 ? From::Text : kSources[static_cast<size_t>(column)].from) {
        case From::Gender:
            values << ItemText(GenderNames(), gen);
            break;
        case From::Month:
            values << ItemText(MonthNames(), month);
            break;
        case From::Day:
            values << QString::number(day);
            break;
        case From::Zodiac:
            values << ZodiacSign(day, month + 1);
            break;
        case From::Blood:
            values << ItemText(BloodGroupNames(), blood);
            break;
        default:
            values << raw[column < 0 ? kCompany : static_cast<size_t>(column)];
            break;
        }
    }
    return values;
}

bool RecordTable::MatchesTags(int source, int section, const QStringList& terms, bool builtIn) const
{
    const QString own = File(source).ReadString(section, Keys().tag, QString());
    // The built-in text begins with a comma, which keeps the last own tag apart from the first
    // built-in value: "friend" and ",Male" give "friend,Male".
    const QString text = builtIn ? own + BuiltInTagText(BuiltInValues(source, section)) : own;
    return ContainsAllTags(terms, text);
}

std::vector<int> RecordTable::SortOrder(int column, bool ascending) const
{
    // The cell texts are made once per row up front; making them in the comparison would read the
    // files' data again for each pair compared.
    std::vector<QString> keys(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        keys[i] = Cell(column, static_cast<int>(i));
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // QString's operator< compares UTF-16 code units: character-code order, upper case first.
    std::stable_sort(order.begin(), order.end(), [&keys, ascending](int a, int b) {
        // Columns compare as text, numbers included, so day "10" comes before "9". Descending
        // swaps the operands instead of reversing the result, so rows with equal text keep their
        // present order both ways.
        const QString& ka = keys[static_cast<size_t>(a)];
        const QString& kb = keys[static_cast<size_t>(b)];
        return ascending ? ka < kb : kb < ka;
    });
    return order;
}

void RecordTable::Reorder(const std::vector<int>& order)
{
    // order[i] is the old number of the row that comes to place i: {2, 0, 1} puts the third row
    // first. Each old number has to appear exactly once; one left out would drop its row.
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    for (const int old : order)
        sorted.push_back(rows_[static_cast<size_t>(old)]);
    rows_ = std::move(sorted);
}

void ListRecords(const DataPaths& paths, const ShowRequest& request, RecordTable& table,
                 const std::function<void(int firstNewRow)>& batch)
{
    // Split once here, not once per record. In group mode the terms stay empty and are not used,
    // because the test there is on the name.
    const QStringList terms = request.tagMode ? SplitTerms(request.tagText) : QStringList();
    const bool builtIn = !request.tagMode || request.builtInTags;
    // Rows go to the view in batches of at most this long a time, so that it grows visibly
    // on a long listing without a repaint per row.
    constexpr qint64 kBatchMs = 100;
    QElapsedTimer clock;
    clock.start();
    // The table may already hold rows; only those from this index on are reported as new.
    int firstNew = table.Count();
    for (const QString& group : request.groups) {
        if (!DataPaths::IsValidGroupName(group))
            continue;
        const int source = table.AddSource(group, IniFile(paths.GroupFile(group)).Snapshot());
        // Looked up after AddSource has stored the snapshot, since the row numbers appended below
        // refer to that stored one.
        const IniSnapshot& file = table.File(source);
        for (int section = 0; section < file.SectionCount(); ++section) {
            if (!file.IsListed(section))
                continue;
            bool listed;
            if (!request.tagMode) {
                // By group, a record without a name is left out; by tag, the name plays no part.
                listed = !file.ReadString(section, Keys().name, QString()).isEmpty();
            } else {
                listed = table.MatchesTags(source, section, terms, builtIn);
            }
            if (listed)
                table.Append({source, section});
            // The clock is read after each listed section, but a batch is sent only if rows were
            // added. If 100 ms pass without a match the clock runs on, and the next match is sent
            // at once.
            if (clock.elapsed() >= kBatchMs && table.Count() > firstNew) {
                batch(firstNew);
                firstNew = table.Count();
                clock.restart();
            }
        }
    }
    // Hands over the rows since the last batch. When nothing was found at all, batch is never
    // called.
    if (table.Count() > firstNew)
        batch(firstNew);
}
