#pragma once

#include "viewer/RecordTable.h"

#include <QString>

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
