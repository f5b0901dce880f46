#pragma once

#include "book/DataPaths.h"
#include "book/Record.h"
#include "core/AsciiSearch.h"
#include "core/IniFile.h"
#include "core/Progress.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// The viewer's columns, addressed by number by the viewer, the list writers and the export.
inline constexpr std::span<const ColumnEntry, kViewerColumnCount> ViewerColumns()
{
    return FieldCatalogue::kColumns;
}

// Columns the viewer's buttons address by number.
inline constexpr int kColGroup = 0, kColRecordName = 1;
inline constexpr int kColWebsite = FieldCatalogue::ColumnOf(Field::Web),
                     kColFacebook = FieldCatalogue::ColumnOf(Field::FB),
                     kColTwitter = FieldCatalogue::ColumnOf(Field::TWT);
static_assert(FieldCatalogue::kColumns[kColGroup].source.kind == CellKind::Group &&
              FieldCatalogue::kColumns[kColRecordName].source.kind == CellKind::RecordName);

// What the list writers and the CSV export read of the grid, without touching a widget.
class GridView
{
  public:
    virtual ~GridView() = default;
    virtual int RowCount() const = 0;
    virtual QString CellText(int column, int row) const = 0;
    virtual int SelectedRow() const = 0; // -1 when none
    // Every cell of a row at once; a grid that can read a row in one go does so.
    virtual void RowTexts(int row, std::array<QString, kViewerColumnCount>& cells) const
    {
        for (int c = 0; c < kViewerColumnCount; ++c)
            cells[static_cast<size_t>(c)] = CellText(c, row);
    }
    // A row's cells as UTF-8, for the writers. The cells are views: into `owned`, or into
    // memory the grid keeps (a group file's bytes), valid until the next call.
    struct Utf8Row {
        std::array<QByteArrayView, kViewerColumnCount> cells;
        std::array<QByteArray, kViewerColumnCount> owned;
    };
    // Every cell of a row as UTF-8; a grid that holds its rows' bytes hands those over without
    // decoding them to text and encoding them again.
    virtual void RowUtf8(int row, Utf8Row& out) const
    {
        std::array<QString, kViewerColumnCount> texts;
        RowTexts(row, texts);
        for (size_t c = 0; c < texts.size(); ++c) {
            out.owned[c] = texts[c].toUtf8();
            out.cells[c] = out.owned[c];
        }
    }
    static QString HeaderCaption(int column);
};

// --- tag rules ------------------------------------------------------------------------------

// Without the spaces and control characters at either end.
QString TrimSpacesAndControls(const QString& text);
// The same of UTF-8 or Windows-1252 bytes (those characters are the bytes up to 0x20 in both).
QByteArrayView TrimSpacesAndControls(QByteArrayView text);
// Cut at every comma; the empty piece after a final comma is dropped, other empty pieces stay;
// each piece trimmed. "," gives one empty term.
QStringList SplitTerms(const QString& text);
// "," before each of the built-in values, then every ",," made "," in one left-to-right pass.
QString BuiltInTagText(const QStringList& builtInValues);
// True when there are terms and each equals some tag, trimmed, without regard to case.
bool ContainsAllTags(const QStringList& terms, const QStringList& tags);
// The same against the entries SplitTerms would cut from a record's tag text.
bool ContainsAllTags(const QStringList& terms, const QString& tagText);

// --- the rows -------------------------------------------------------------------------------

// The listed records. A row is where its record is (the group's parse and the section's
// position); its cells are decoded when asked for, never all up front.
class RecordTable
{
  public:
    struct Row {
        int source;
        int section;
    };

    void Clear();
    int AddSource(const QString& group, IniSnapshot file);
    void Append(const Row& row) { rows_.push_back(row); }
    int Count() const { return static_cast<int>(rows_.size()); }
    const Row& At(int row) const { return rows_[static_cast<size_t>(row)]; }
    QString Cell(int column, int row) const;
    // The 27 cells of a row with one pass over its section's lines.
    void Cells(int row, std::array<QString, kViewerColumnCount>& cells) const;
    // The same as UTF-8: a value that is UTF-8 in the file is handed over as its bytes.
    void CellsUtf8(int row, GridView::Utf8Row& out) const;
    // The order after a sort by the column's text in character-code order: new position ->
    // old position. Rows of equal text keep their order.
    std::vector<int> SortOrder(int column, bool ascending) const;
    void Reorder(const std::vector<int>& order);

    // The built-in tag values of a section, in their order.
    static constexpr std::span<const CellSource, kBuiltInTagCount> BuiltInTags()
    {
        return FieldCatalogue::kBuiltInTags;
    }
    QStringList BuiltInValues(int source, int section) const;
    // Whether the record's tag list (its Tag text, then the built-in text when on) holds every
    // term.
    bool MatchesTags(int source, int section, const QStringList& terms, bool builtIn) const;
    QString Value(int source, int section, int column) const;
    const IniSnapshot& File(int source) const { return sources_[static_cast<size_t>(source)].file; }

  private:
    struct Source {
        QString group;
        IniSnapshot file;
        QByteArray groupUtf8;
    };
    std::vector<Source> sources_;
    std::vector<Row> rows_;
};

// A tag search prepared once for every record it looks at. It gives what MatchesTags gives,
// faster: a record is ruled out by a search of its bytes for each term that no pick list or
// number can produce, and the rest are matched value by value on their bytes, decoding only
// values beyond ASCII and joining nothing. Terms beyond ASCII, and empty terms (which match
// empty pieces, where joining the values matters), go to MatchesTags.
class TagQuery
{
  public:
    TagQuery(const QStringList& terms, bool builtIn);
    // Cheapest asked section by section in file order: each term's search then runs once over
    // the whole file instead of once per record.
    bool Matches(const RecordTable& table, int source, int section);

  private:
    struct Term {
        QString text;     // trimmed
        QByteArray ascii; // trimmed and lowered
        bool derived;     // a pick list's item, a sign or a number may equal it
        // A letter of it is what a letter beyond ASCII folds to (the Kelvin sign to "k"): in a
        // record with text beyond ASCII, it may be spelled without its ASCII bytes.
        bool twin;
        std::optional<AsciiSearch::Finder> finder; // for the terms the bytes must hold
        AsciiSearch::Scan scan;
    };
    bool HasPiece(QByteArrayView value, const Term& term) const;
    bool MatchesValues(const IniSnapshot& file, int section) const;

    QStringList terms_;
    bool builtIn_;
    bool bytewise_ = false; // every term is ASCII and not empty
    std::vector<Term> parsed_;
};

// What Show lists: one group in group mode, every group of the list in tag mode.
struct ShowRequest {
    bool tagMode = false;
    QStringList groups;
    QString tagText;
    bool builtInTags = true;
};

// Lists the records of the request into the table, one parse per group file; batch gets the
// number of rows the table held before each batch of appended rows, after the batch (for the
// view to take them and repaint). With `progress`, each group is a step of 1024, and a Cancel
// throws Progress::Cancelled.
void ListRecords(const DataPaths& paths, const ShowRequest& request, RecordTable& table,
                 const std::function<void(int firstNewRow)>& batch, Progress* progress = nullptr);
