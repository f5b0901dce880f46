#include "interchange/CsvWriter.h"

#include "core/Parallel.h"
#include "core/Words.h"

#include <algorithm>
#include <cstring>

namespace
{

// A field is written straight into the output's block: a CSV of 100,000 records is millions of
// short fields, and a call per byte or per piece would cost more than the copying.

// The most bytes a field of that text can take: every byte a doubled quote, and its quotes.
size_t FieldBound(QByteArrayView text)
{
    return size_t(text.size()) * 2 + 2;
}

char* Quoted(QByteArrayView text, char* o)
{
    *o++ = '"';
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        const char* const upTo = q ? q + 1 : end;
        std::memcpy(o, p, size_t(upTo - p));
        o += upTo - p;
        if (q)
            *o++ = '"';
        p = upTo;
    }
    *o++ = '"';
    return o;
}

bool NeedsQuotes(QByteArrayView text)
{
    return text.startsWith('"') || Words::FindAny<',', '\r', '\n'>(text) >= 0;
}

char* Field(int column, QByteArrayView text, char* o)
{
    if (CsvColumns()[static_cast<size_t>(column)].csvQuoted || NeedsQuotes(text))
        return Quoted(text, o);
    if (!text.isEmpty()) // an empty view may have no data at all
        std::memcpy(o, text.data(), size_t(text.size()));
    return o + text.size();
}

// A row's line over the ticked columns, without its line end, written from `o` on (room for
// RowBound bytes); where it ends.
size_t RowBound(const GridView::Utf8Row& cells)
{
    size_t bound = 0;
    for (const QByteArrayView cell : cells.cells)
        bound += FieldBound(cell) + 1;
    return bound;
}

char* Row(const GridView::Utf8Row& cells, const std::vector<bool>& ticked, char* o)
{
    bool first = true;
    for (int k = 0; k < kViewerColumnCount; ++k) {
        if (!ticked[static_cast<size_t>(k)])
            continue;
        if (!first)
            *o++ = ',';
        first = false;
        o = Field(k, cells.cells[static_cast<size_t>(k)], o);
    }
    return o;
}

QString FieldText(int column, const QString& text, bool byRule)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<char> out(FieldBound(utf8));
    const char* end = byRule
                          ? Field(column, utf8, out.data())
                          : (NeedsQuotes(utf8) ? Quoted(utf8, out.data())
                                               : std::copy(utf8.begin(), utf8.end(), out.data()));
    return QString::fromUtf8(out.data(), end - out.data());
}

} // namespace

QString QuoteIfNeeded(const QString& text)
{
    return FieldText(0, text, false);
}

QString CsvField(int column, const QString& text)
{
    return FieldText(column, text, true);
}

QString CsvHeader(const std::vector<bool>& ticked)
{
    QStringList headers;
    for (int k = 0; k < kViewerColumnCount; ++k)
        if (ticked[static_cast<size_t>(k)])
            headers << QLatin1String(CsvColumns()[static_cast<size_t>(k)].csv);
    return headers.join(QLatin1Char(','));
}

QString CsvRow(const GridView& grid, int row, const std::vector<bool>& ticked)
{
    GridView::Utf8Row cells;
    grid.RowUtf8(row, cells);
    std::vector<char> line(RowBound(cells));
    const char* const end = Row(cells, ticked, line.data());
    return QString::fromUtf8(line.data(), end - line.data());
}

CsvWriter::CsvWriter(QIODevice& out, std::vector<bool> ticked)
    : out_(out), ticked_(std::move(ticked))
{
    out_ << (CsvHeader(ticked_) + QStringLiteral("\r\n")).toUtf8();
}

bool CsvWriter::WriteRows(const GridView& grid, const std::function<bool(int row)>& step)
{
    // Blocks of rows are written on several threads and go out in order.
    constexpr int kBlock = 2048; // a multiple of the step's 1,024
    struct Stopped {
    };
    const int rows = grid.RowCount();
    try {
        Parallel::InOrder(
            size_t((rows + kBlock - 1) / kBlock),
            [&](size_t b) {
                QByteArray bytes;
                qsizetype used = 0;
                GridView::Utf8Row cells;
                for (int r = int(b) * kBlock, end = std::min(rows, r + kBlock); r < end; ++r) {
                    grid.RowUtf8(r, cells);
                    const qsizetype room = qsizetype(RowBound(cells)) + 2;
                    if (used + room > bytes.size())
                        bytes.resize(std::max(2 * bytes.size(), used + room));
                    char* const o = Row(cells, ticked_, bytes.data() + used);
                    o[0] = '\r';
                    o[1] = '\n';
                    used = o + 2 - bytes.constData();
                }
                bytes.truncate(used);
                return bytes;
            },
            [&](size_t b, const QByteArray& bytes) {
                for (int r = int(b) * kBlock; step && r < std::min(rows, int(b + 1) * kBlock);
                     r += 1024)
                    if (!step(r))
                        throw Stopped();
                out_ << bytes;
            });
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

void CsvWriter::Flush()
{
    out_.Flush();
}
