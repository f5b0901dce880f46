#pragma once

#include "viewer/RecordTable.h"

#include <QIODevice>
#include <QString>

#include <functional>

#include <array>
#include <vector>

// The CSV export's columns: the viewer's 27, with headers of their own; Phone, Mobile and Fax
// are always quoted.
struct CsvColumn {
    const char* header;
    bool alwaysQuoted;
};
const std::array<CsvColumn, kViewerColumnCount>& CsvColumns();

// The text in double quotes when it holds a comma, else unchanged. Inside the quotes a double
// quote is doubled, so that a value holding both stays one field.
QString QuoteIfComma(const QString& text);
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
    // (with the row's number) and stops the writing when it answers false.
    bool WriteRows(const GridView& grid, const std::function<bool(int row)>& step = {});
    // Writes out what the buffer holds.
    void Flush();

  private:
    QIODevice& out_;
    std::vector<bool> ticked_;
    QString text_;
};
