#include "rules/RecordTable.h"

#include "core/Parallel.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace
{

int IntegerOr(const QString& text, int def)
{
    int value;
    return IniFile::ParseInteger(text, value) ? value : def;
}

QString ItemText(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items[index] : QString();
}

// The one rule of what a cell shows; `read` gives a field's text as it stands in the file.
template <typename Read>
QString CellText(const CellSource& cell, const QString& group, const QString& record, Read read)
{
    auto number = [&read](Field f) { return IntegerOr(read(f), Info(f).numberDefault); };
    switch (cell.kind) {
    case CellKind::Group:
        return group;
    case CellKind::RecordName:
        return record;
    case CellKind::Text:
        return read(cell.field);
    case CellKind::Gender:
        return ItemText(GenderNames(), number(cell.field));
    case CellKind::Month:
        return ItemText(MonthNames(), number(cell.field));
    case CellKind::Day:
        return QString::number(number(cell.field));
    case CellKind::Zodiac:
        return ZodiacSign(number(Field::Date), number(Field::Month) + 1);
    case CellKind::Blood:
        return ItemText(BloodGroupNames(), number(cell.field));
    }
    return {};
}

} // namespace

QString GridView::HeaderCaption(int column)
{
    return column >= 0 && column < kViewerColumnCount
               ? QString::fromLatin1(ViewerColumns()[static_cast<size_t>(column)].viewer)
               : QString();
}

// --- tag rules ------------------------------------------------------------------------------

QString TrimSpacesAndControls(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

QByteArrayView TrimSpacesAndControls(QByteArrayView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20)
        --e;
    return text.sliced(b, e - b);
}

QStringList SplitTerms(const QString& text)
{
    QStringList pieces = text.split(QLatin1Char(','));
    if (text.endsWith(QLatin1Char(',')))
        pieces.removeLast();
    for (QString& piece : pieces)
        piece = TrimSpacesAndControls(piece);
    return pieces;
}

QString BuiltInTagText(const QStringList& builtInValues)
{
    QString text;
    for (const QString& value : builtInValues)
        text += QLatin1Char(',') + value;
    // QString::replace goes left to right and never looks again at what it wrote.
    return text.replace(QStringLiteral(",,"), QStringLiteral(","));
}

namespace
{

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
    QStringView body(tagText);
    if (tagText.endsWith(QLatin1Char(',')))
        body.chop(1);
    for (const QString& term : terms) {
        const QStringView t = TrimmedView(term);
        bool found = false;
        for (const QStringView entry : body.tokenize(QLatin1Char(','))) {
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
    rows_.clear();
    sources_.clear();
}

int RecordTable::AddSource(const QString& group, IniSnapshot file)
{
    sources_.push_back({group, std::move(file), group.toUtf8()});
    return static_cast<int>(sources_.size()) - 1;
}

namespace
{

// A row's fields as read in one pass over its section, by field.
std::vector<QString>& ReadFields(const IniSnapshot& file, int section)
{
    thread_local std::vector<QString> raw;
    file.ReadStrings(section, RecordKeys(), raw);
    return raw;
}

} // namespace

QString RecordTable::Value(int source, int section, int column) const
{
    // A single cell reads only the keys it shows: a sort reads one column of every row.
    const Source& s = sources_[static_cast<size_t>(source)];
    const ColumnEntry& c = ViewerColumns()[static_cast<size_t>(column)];
    const QString record =
        c.source.kind == CellKind::RecordName ? s.file.SectionName(section) : QString();
    return CellText(c.source, s.group, record, [&](Field f) {
        return s.file.ReadString(section, RecordKeys()[static_cast<size_t>(f)], QString());
    });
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
    const Row& r = rows_[static_cast<size_t>(row)];
    const std::vector<QString>& raw = ReadFields(File(r.source), r.section);
    const QString& group = sources_[static_cast<size_t>(r.source)].group;
    const QString record = File(r.source).SectionName(r.section);
    for (int c = 0; c < kViewerColumnCount; ++c)
        cells[static_cast<size_t>(c)] =
            CellText(ViewerColumns()[static_cast<size_t>(c)].source, group, record,
                     [&raw](Field f) { return raw[static_cast<size_t>(f)]; });
}

namespace
{

// A pick list's items as UTF-8, made once.
std::vector<QByteArray> Utf8Of(const QStringList& items)
{
    std::vector<QByteArray> out;
    for (const QString& item : items)
        out.push_back(item.toUtf8());
    return out;
}

QByteArrayView ItemUtf8(const std::vector<QByteArray>& items, int index)
{
    return index >= 0 && index < int(items.size()) ? QByteArrayView(items[size_t(index)])
                                                   : QByteArrayView();
}

} // namespace

void RecordTable::CellsUtf8(int row, GridView::Utf8Row& out) const
{
    // What Cells gives, cell by cell, encoded: CellText's rule on the bytes.
    static const std::vector<QByteArray> genders = Utf8Of(GenderNames()),
                                         months = Utf8Of(MonthNames()),
                                         blood = Utf8Of(BloodGroupNames());
    const Row& r = rows_[static_cast<size_t>(row)];
    const Source& source = sources_[static_cast<size_t>(r.source)];
    thread_local std::vector<QByteArrayView> raw;
    source.file.ReadRaw(r.section, RecordKeys(), raw);
    const auto read = [](QByteArrayView bytes) {
        return TextCodec::Decode(bytes.data(), bytes.size());
    };
    const auto number = [&](Field f) {
        const QByteArrayView bytes = raw[static_cast<size_t>(f)];
        int value;
        if (bytes.data() && IniFile::ParsePlainInteger(bytes, value))
            return value;
        return IntegerOr(read(bytes), Info(f).numberDefault);
    };
    for (size_t c = 0; c < out.cells.size(); ++c) {
        const CellSource& cell = ViewerColumns()[c].source;
        // A text's bytes when they are UTF-8 (as Decode would read them), else its text encoded.
        const auto text = [&](QByteArrayView bytes) {
            if (TextCodec::IsValidUtf8(bytes.data(), bytes.size())) {
                out.cells[c] = bytes;
            } else {
                out.owned[c] = read(bytes).toUtf8();
                out.cells[c] = out.owned[c];
            }
        };
        switch (cell.kind) {
        case CellKind::Group:
            out.cells[c] = source.groupUtf8;
            break;
        case CellKind::RecordName:
            text(source.file.SectionNameBytes(r.section));
            break;
        case CellKind::Text:
            text(raw[static_cast<size_t>(cell.field)]);
            break;
        case CellKind::Gender:
            out.cells[c] = ItemUtf8(genders, number(cell.field));
            break;
        case CellKind::Month:
            out.cells[c] = ItemUtf8(months, number(cell.field));
            break;
        case CellKind::Day:
            out.owned[c].setNum(number(cell.field));
            out.cells[c] = out.owned[c];
            break;
        case CellKind::Zodiac:
            out.owned[c] = ZodiacSign(number(Field::Date), number(Field::Month) + 1).toUtf8();
            out.cells[c] = out.owned[c];
            break;
        case CellKind::Blood:
            out.cells[c] = ItemUtf8(blood, number(cell.field));
            break;
        }
    }
}

QStringList RecordTable::BuiltInValues(int source, int section) const
{
    // One pass over the section's lines for all of them: the tag search reads every record.
    const std::vector<QString>& raw = ReadFields(File(source), section);
    QStringList values;
    values.reserve(static_cast<qsizetype>(BuiltInTags().size()));
    for (const CellSource& tag : BuiltInTags())
        values << CellText(tag, QString(), QString(),
                           [&raw](Field f) { return raw[static_cast<size_t>(f)]; });
    return values;
}

bool RecordTable::MatchesTags(int source, int section, const QStringList& terms, bool builtIn) const
{
    const QString own = File(source).ReadString(section, KeyOf(Field::Tag), QString());
    const QString text = builtIn ? own + BuiltInTagText(BuiltInValues(source, section)) : own;
    return ContainsAllTags(terms, text);
}

namespace
{

// Whether a text could be the text of a cell that is not a field's own text: a pick list's
// item, a sign, or a day's number.
bool MayBeDerived(const QString& term)
{
    static const QStringList names = [] {
        QStringList all = GenderNames() + MonthNames() + BloodGroupNames() + ZodiacNames();
        for (QString& name : all)
            name = name.toLower();
        return all;
    }();
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    return names.contains(term.toLower()) || number.match(term).hasMatch();
}

} // namespace

TagQuery::TagQuery(const QStringList& terms, bool builtIn) : terms_(terms), builtIn_(builtIn)
{
    bytewise_ = !terms.isEmpty();
    for (const QString& term : terms) {
        Term t;
        t.text = TrimSpacesAndControls(term);
        t.ascii = AsciiSearch::LoweredAscii(t.text);
        t.derived = builtIn && MayBeDerived(t.text);
        t.twin = AsciiSearch::HasTwin(t.ascii);
        if (!t.derived && !t.ascii.isEmpty())
            t.finder.emplace(t.ascii);
        bytewise_ = bytewise_ && !t.ascii.isEmpty();
        parsed_.push_back(std::move(t));
    }
}

bool TagQuery::Matches(const RecordTable& table, int source, int section)
{
    if (!bytewise_)
        return table.MatchesTags(source, section, terms_, builtIn_);
    const IniSnapshot& file = table.File(source);
    const QByteArrayView bytes = file.SectionBytes(section);
    // A term missing from the bytes rules the record out, unless a letter beyond ASCII could
    // stand for one of its own: that is asked only then.
    std::optional<bool> ascii;
    for (Term& term : parsed_) {
        if (!term.finder || term.scan.In(*term.finder, file.Bytes(), bytes))
            continue;
        if (!term.twin)
            return false;
        if (!ascii)
            ascii = AsciiSearch::IsAscii(bytes);
        if (*ascii)
            return false;
    }
    return MatchesValues(file, section);
}

// Whether one of the pieces a comma cuts from the value, trimmed, is the term.
bool TagQuery::HasPiece(QByteArrayView value, const Term& term) const
{
    if (!AsciiSearch::IsAscii(value))
        return ContainsAllTags({term.text}, TextCodec::Decode(value.data(), value.size()));
    for (qsizetype start = 0; start <= value.size();) {
        qsizetype comma = value.indexOf(',', start);
        if (comma < 0)
            comma = value.size();
        if (AsciiSearch::EqualsLowered(TrimSpacesAndControls(value.sliced(start, comma - start)),
                                       term.ascii))
            return true;
        start = comma + 1;
    }
    return false;
}

bool TagQuery::MatchesValues(const IniSnapshot& file, int section) const
{
    // The record's own tags first, with a read that skips the other keys' lines: a term is
    // mostly found there.
    const QByteArrayView own = file.ReadRaw(section, KeyOf(Field::Tag));
    if (std::all_of(parsed_.begin(), parsed_.end(),
                    [&](const Term& term) { return HasPiece(own, term); }))
        return true;
    if (!builtIn_)
        return false;
    thread_local std::vector<QByteArrayView> raw;
    file.ReadRaw(section, RecordKeys(), raw);
    const auto read = [](QByteArrayView bytes) {
        return TextCodec::Decode(bytes.data(), bytes.size());
    };
    for (const Term& term : parsed_) {
        bool found = HasPiece(own, term);
        for (size_t i = 0; !found && i < RecordTable::BuiltInTags().size(); ++i) {
            const CellSource& tag = RecordTable::BuiltInTags()[i];
            if (tag.kind == CellKind::Text)
                found = HasPiece(raw[static_cast<size_t>(tag.field)], term);
            else if (term.derived)
                found =
                    ContainsAllTags({term.text}, CellText(tag, QString(), QString(), [&](Field f) {
                                        return read(raw[static_cast<size_t>(f)]);
                                    }));
        }
        if (!found)
            return false;
    }
    return true;
}

std::vector<int> RecordTable::SortOrder(int column, bool ascending) const
{
    // A large grid's keys are read and sorted in parts side by side, the parts then merged.
    const size_t n = rows_.size();
    constexpr size_t kSideBySide = 16384; // fewer rows are sorted on the calling thread
    const size_t parts = n < kSideBySide ? 1 : Parallel::Threads();
    const auto firstOf = [n, parts](size_t p) { return n * p / parts; };
    // QString's operator< compares UTF-16 code units: character-code order, upper case first.
    // Each part's keys stand end to end in one text of its own (no string of its own to make
    // and free per row); a key's first eight code units, packed into two numbers, settle most
    // comparisons, and all of them for keys no longer than that.
    struct Entry {
        quint64 high, low;
        int row;
        quint32 part, at, length; // where the key stands in its part's text
    };
    std::vector<QString> texts(parts);
    // Not cleared first: each part fills its own entries, on its own thread.
    const std::unique_ptr<Entry[]> entries(new Entry[n]);
    const auto compare = [&texts](const Entry& a, const Entry& b) {
        if (a.high != b.high)
            return a.high < b.high ? -1 : 1;
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        if (a.length <= 8 && b.length <= 8)
            return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
        return QStringView(texts[a.part].constData() + a.at, a.length)
            .compare(QStringView(texts[b.part].constData() + b.at, b.length));
    };
    const auto before = [&compare, ascending](const Entry& a, const Entry& b) {
        return ascending ? compare(a, b) < 0 : compare(b, a) < 0;
    };
    // A field's own text is decoded straight into the part's text.
    const bool plain = column >= 0 && column < kViewerColumnCount &&
                       ViewerColumns()[static_cast<size_t>(column)].source.kind == CellKind::Text;
    const IniKey* const field =
        plain ? &RecordKeys()[static_cast<size_t>(
                    ViewerColumns()[static_cast<size_t>(column)].source.field)]
              : nullptr;
    Parallel::Each(parts, [&](size_t part) {
        const size_t first = firstOf(part), last = firstOf(part + 1);
        QString& text = texts[part];
        text.reserve(qsizetype(last - first) * 16);
        for (size_t i = first; i < last; ++i) {
            // Rows sorted before lie all over their files: each is asked for a few rows ahead.
            if (i + 16 < last)
                File(rows_[i + 16].source).Prefetch(rows_[i + 16].section);
            const qsizetype at = text.size();
            if (field) {
                const Row& r = rows_[i];
                const QByteArrayView raw = File(r.source).ReadRaw(r.section, *field);
                if (AsciiSearch::IsAscii(raw))
                    text.append(QLatin1StringView(raw.data(), raw.size()));
                else
                    text += TextCodec::Decode(raw.data(), raw.size());
            } else {
                text += Cell(column, static_cast<int>(i));
            }
            const qsizetype length = text.size() - at;
            quint64 high = 0, low = 0;
            for (qsizetype u = 0; u < 8; ++u)
                (u < 4 ? high : low) =
                    (u < 4 ? high : low) << 16 | (u < length ? text.at(at + u).unicode() : 0u);
            entries[i] = {high,
                          low,
                          static_cast<int>(i),
                          static_cast<quint32>(part),
                          static_cast<quint32>(at),
                          static_cast<quint32>(length)};
        }
        std::stable_sort(entries.get() + first, entries.get() + last, before);
    });
    std::vector<size_t> bounds;
    for (size_t part = 0; part <= parts; ++part)
        bounds.push_back(firstOf(part));
    Parallel::MergeParts(entries.get(), bounds, before);
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = entries[i].row;
    return order;
}

void RecordTable::Reorder(const std::vector<int>& order)
{
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    for (const int old : order)
        sorted.push_back(rows_[static_cast<size_t>(old)]);
    rows_ = std::move(sorted);
}
