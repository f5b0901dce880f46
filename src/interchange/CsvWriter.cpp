#include "interchange/CsvWriter.h"

namespace
{

void Quoted(QByteArrayView text, QByteArray& out)
{
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void QuotedIfNeeded(QByteArrayView text, QByteArray& out)
{
    const bool needed =
        text.contains(',') || text.contains('\r') || text.contains('\n') || text.startsWith('"');
    if (needed)
        Quoted(text, out);
    else
        out += text;
}

void AppendField(int column, QByteArrayView text, QByteArray& out)
{
    if (CsvColumns()[static_cast<size_t>(column)].csvQuoted)
        Quoted(text, out);
    else
        QuotedIfNeeded(text, out);
}

// A row's line over the ticked columns, appended without its line end.
void AppendRow(const GridView& grid, int row, const std::vector<bool>& ticked, QByteArray& out)
{
    thread_local GridView::Utf8Row cells;
    grid.RowUtf8(row, cells);
    bool first = true;
    for (int k = 0; k < kViewerColumnCount; ++k) {
        if (!ticked[static_cast<size_t>(k)])
            continue;
        if (!first)
            out += ',';
        first = false;
        AppendField(k, cells.cells[static_cast<size_t>(k)], out);
    }
}

} // namespace

QString QuoteIfNeeded(const QString& text)
{
    QByteArray out;
    QuotedIfNeeded(text.toUtf8(), out);
    return QString::fromUtf8(out);
}

QString CsvField(int column, const QString& text)
{
    QByteArray out;
    AppendField(column, text.toUtf8(), out);
    return QString::fromUtf8(out);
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
    QByteArray line;
    AppendRow(grid, row, ticked, line);
    return QString::fromUtf8(line);
}

CsvWriter::CsvWriter(QIODevice& out, std::vector<bool> ticked)
    : out_(out), ticked_(std::move(ticked)),
      text_((CsvHeader(ticked_) + QStringLiteral("\r\n")).toUtf8())
{
}

bool CsvWriter::WriteRows(const GridView& grid, const std::function<bool(int row)>& step)
{
    for (int r = 0; r < grid.RowCount(); ++r) {
        if (step && r % 1024 == 0 && !step(r))
            return false;
        AppendRow(grid, r, ticked_, text_);
        text_ += "\r\n";
        if (text_.size() >= 1 << 16)
            Flush();
    }
    return true;
}

void CsvWriter::Flush()
{
    out_.write(text_);
    text_.resize(0);
}
