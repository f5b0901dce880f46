#pragma once

#include "interchange/ByteOut.h"
#include "rules/RecordTable.h"

#include <QIODevice>
#include <QString>

#include <functional>

#include <array>
#include <vector>

// The CSV export's columns: the viewer's, with headers of their own (ColumnEntry::csv).
inline constexpr std::span<const ColumnEntry, kViewerColumnCount> CsvColumns()
{
    return ViewerColumns();
}

// The text in double quotes when a reader would otherwise cut it or take its quotes for the
// field's (RFC 4180): when it holds a comma, a CR or an LF, or starts with a double quote; else
// unchanged. Inside the quotes a double quote is doubled. A value starting with "=", "+", "-" or
// "@" stays as it is (telephone numbers start with "+"), though a spreadsheet may read it as a
// formula.
QString QuoteIfNeeded(const QString& text);
// A field by its column's rule.
QString CsvField(int column, const QString& text);
// The header line and a row line over the ticked columns, without their line end.
QString CsvHeader(const std::vector<bool>& ticked);
QString CsvRow(const GridView& grid, int row, const std::vector<bool>& ticked);

// Writes the CSV export to a device, UTF-8: the header line over the ticked columns, then the
// rows of each grid handed over, every line ended by CR LF, through a 64 KiB buffer.
class CsvWriter
{
  public:
    CsvWriter(QIODevice& out, std::vector<bool> ticked);
    // Every row of the grid, in order. `step`, when given, is asked before every 1,024th row
    // (with the row's number) and stops the writing when it answers false. The grid's rows are
    // read on several threads at once (GridRows may be, as a grid of the window's may not).
    bool WriteRows(const GridView& grid, const std::function<bool(int row)>& step = {});
    // Writes out what the buffer holds.
    void Flush();

  private:
    ByteOut out_; // UTF-8
    std::vector<bool> ticked_;
};
