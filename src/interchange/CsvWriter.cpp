#include "interchange/CsvWriter.h"

namespace
{

QString Quoted(const QString& text)
{
    QString inner = text;
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

QString QuoteIfNeeded(const QString& text)
{
    const bool needed = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\r')) ||
                        text.contains(QLatin1Char('\n')) || text.startsWith(QLatin1Char('"'));
    return needed ? Quoted(text) : text;
}

QString CsvField(int column, const QString& text)
{
    return CsvColumns()[static_cast<size_t>(column)].csvQuoted ? Quoted(text) : QuoteIfNeeded(text);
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
    thread_local std::array<QString, kViewerColumnCount> cells;
    grid.RowTexts(row, cells);
    QString line;
    bool first = true;
    for (int k = 0; k < kViewerColumnCount; ++k) {
        if (!ticked[static_cast<size_t>(k)])
            continue;
        if (!first)
            line += QLatin1Char(',');
        first = false;
        line += CsvField(k, cells[static_cast<size_t>(k)]);
    }
    return line;
}

CsvWriter::CsvWriter(QIODevice& out, std::vector<bool> ticked)
    : out_(out), ticked_(std::move(ticked)), text_(CsvHeader(ticked_) + QStringLiteral("\r\n"))
{
}

bool CsvWriter::WriteRows(const GridView& grid, const std::function<bool(int row)>& step)
{
    for (int r = 0; r < grid.RowCount(); ++r) {
        if (step && r % 1024 == 0 && !step(r))
            return false;
        text_ += CsvRow(grid, r, ticked_) + QStringLiteral("\r\n");
        if (text_.size() >= 1 << 16)
            Flush();
    }
    return true;
}

void CsvWriter::Flush()
{
    out_.write(text_.toUtf8());
    text_.clear();
}
