#include "interchange/CsvWriter.h"
#include "interchange/ListWriters.h"
#include "rules/RecordTable.h"
#include "rules/ViewerModel.h"

#include "book/DataPaths.h"
#include "core/TextCodec.h"
#include "support/DialectCases.h"
#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

// Records that reach every kind of cell: numbers in and out of their lists, in hex and not
// numbers at all, a key written twice, quotes, a Windows-1252 byte, a record of a name alone.
const char* const kGroup = "[Ann]\n"
                           "Gen=0\nName=Ann Lee\nNName='Annie'\nYear=1990\nMonth=1\nDate=29\n"
                           "BG=2\nCompany=Acme, Inc.\nPN=0123\nMail=ann@example.org\n"
                           "Hobby=chess\nTag=a, b\nname=Second\n"
                           "[Bob]\n"
                           "Gen=7\nName=Bob\nMonth=0x3\nDate=x\nBG=-1\nAddress=Zo\xEB\nFB=bob\n"
                           "[Cy]\n"
                           "Name=Cy\n";

struct Listed {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    ShowRequest request;
    Listed()
    {
        dir.Write(QStringLiteral("MyID/Friends.dat"), Crlf(kGroup));
        request.groups = {QStringLiteral("Friends")};
    }
};

// Every cell of the grid as the view shows it, one cell at a time.
std::vector<QStringList> Shown(const ViewerModel& model)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < kViewerColumnCount; ++c)
            row << model.data(model.index(r, c), Qt::DisplayRole).toString();
        rows.push_back(row);
    }
    return rows;
}

// The rows of the XML list as an XML reader gives them back.
std::vector<QStringList> FromXml(const QByteArray& xml)
{
    std::vector<QStringList> rows;
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("NxGrid"))
            continue;
        QStringList row;
        while (reader.readNextStartElement())
            row << reader.readElementText();
        rows.push_back(row);
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return rows;
}

TEST(ViewerColumns, EveryCellIsTheSameThroughEveryPath)
{
    Listed listed;
    ASSERT_TRUE(QFile::exists(listed.paths.GroupFile(QStringLiteral("Friends"))));
    ViewerModel model;
    model.Show(listed.paths, listed.request);
    const std::vector<QStringList> shown = Shown(model);
    ASSERT_EQ(shown.size(), 3u);

    // What the cells mean, so that every path agreeing on a wrong text cannot pass.
    EXPECT_EQ(shown[0][2], QStringLiteral("Female"));
    EXPECT_EQ(shown[0][3], QStringLiteral("Ann Lee")) << "the first line of a key";
    EXPECT_EQ(shown[0][4], QStringLiteral("Annie"));
    EXPECT_EQ(shown[0][7], QStringLiteral("February"));
    EXPECT_EQ(shown[0][9], QStringLiteral("Pisces"));
    EXPECT_EQ(shown[0][10], QStringLiteral("AB"));
    EXPECT_EQ(shown[1][2], QString()) << "a gender outside the list";
    EXPECT_EQ(shown[1][7], QStringLiteral("April")) << "a month in hex";
    EXPECT_EQ(shown[1][8], QStringLiteral("0")) << "a day that is no number";
    EXPECT_EQ(shown[1][10], QString());
    EXPECT_EQ(shown[1][16], QString::fromUtf8("Zoë"));
    EXPECT_EQ(shown[2][7], QStringLiteral("[Unknown]"));
    EXPECT_EQ(shown[2][0], QStringLiteral("Friends"));
    EXPECT_EQ(shown[2][1], QStringLiteral("Cy"));

    // The row read in one pass, as the list writers and the export read the grid.
    for (int r = 0; r < 3; ++r) {
        std::array<QString, kViewerColumnCount> cells;
        model.RowTexts(r, cells);
        EXPECT_EQ(QStringList(cells.begin(), cells.end()), shown[size_t(r)]) << "row " << r;
    }

    // The XML list as written.
    QBuffer xml;
    xml.open(QIODevice::WriteOnly);
    WriteXmlList(model, xml, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(FromXml(xml.data()), shown);

    // The CSV export as written: after its header, each line the cells by their columns' rules.
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    CsvWriter writer(csv, std::vector<bool>(kViewerColumnCount, true));
    writer.WriteRows(model);
    writer.Flush();
    QStringList lines = QString::fromUtf8(csv.data()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5); // the header, three rows, the empty rest after the last line end
    for (int r = 0; r < 3; ++r) {
        QStringList fields;
        for (int c = 0; c < kViewerColumnCount; ++c)
            fields << CsvField(c, shown[size_t(r)][c]);
        EXPECT_EQ(lines[r + 1], fields.join(QLatin1Char(','))) << "row " << r;
    }

    // The built-in tag values: each the cell of the column that shows the same thing.
    RecordTable table;
    ListRecords(listed.paths, listed.request, table, [](int) {});
    ASSERT_EQ(table.Count(), 3);
    for (int r = 0; r < 3; ++r) {
        const QStringList values = table.BuiltInValues(table.At(r).source, table.At(r).section);
        ASSERT_EQ(values.size(), 22);
        for (size_t t = 0; t < RecordTable::BuiltInTags().size(); ++t) {
            const CellSource& tag = RecordTable::BuiltInTags()[t];
            int column = -1;
            for (int c = 0; c < kViewerColumnCount; ++c) {
                const CellSource& s = ViewerColumns()[size_t(c)].source;
                if (s.kind == tag.kind && (s.field == tag.field || s.kind == CellKind::Zodiac))
                    column = c;
            }
            const QString expected =
                column >= 0
                    ? shown[size_t(r)][column]
                    : ReadRecord(table.File(table.At(r).source),
                                 table.File(table.At(r).source).SectionName(table.At(r).section))
                          .Text(tag.field);
            EXPECT_EQ(values[qsizetype(t)], expected) << "row " << r << ", tag " << t;
        }
    }
    EXPECT_EQ(table.BuiltInValues(0, table.At(0).section)[9], QStringLiteral("Acme, Inc."));
}

// The dialect's table through the viewer's reads of a row: one cell, and the row in one pass.
class ViewerRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ViewerRead, TheGridReadsLikeEveryOtherReader)
{
    const ReadCase& c = GetParam();
    int column = -1;
    for (int k = 0; k < kViewerColumnCount; ++k) {
        const CellSource& s = ViewerColumns()[size_t(k)].source;
        if (s.kind == CellKind::Text &&
            Info(s.field).key.compare(QString::fromUtf8(c.key).trimmed(), Qt::CaseInsensitive) == 0)
            column = k;
    }
    ASSERT_GE(column, 0) << "every key of the table is a column's: " << c.key;
    AppFolder dir;
    QByteArray bytes = Crlf(c.file);
    bytes.replace("<NUL>", QByteArray(1, '\0'));
    dir.Write(QStringLiteral("g.dat"), bytes);
    RecordTable table;
    const int source = table.AddSource(QStringLiteral("g"), IniFile(dir.Path("g.dat")).Snapshot());
    const int at = table.File(source).IndexOf(QString::fromUtf8(c.section));
    if (at < 0) {
        EXPECT_EQ(c.expected, nullptr) << "the section is there";
        return;
    }
    table.Append({source, at});
    std::array<QString, kViewerColumnCount> cells;
    table.Cells(0, cells);
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : QString();
    EXPECT_EQ(table.Cell(column, 0), expected);
    EXPECT_EQ(cells[size_t(column)], expected);
}

INSTANTIATE_TEST_SUITE_P(Dialect, ViewerRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return TestName(info.param.name, info.index); });

// The grid as text only: its writers take the UTF-8 of each cell's text.
class TextOnly : public GridView
{
  public:
    explicit TextOnly(const GridView& grid) : grid_(grid) {}
    int RowCount() const override { return grid_.RowCount(); }
    QString CellText(int column, int row) const override { return grid_.CellText(column, row); }
    int SelectedRow() const override { return -1; }
    void RowTexts(int row, std::array<QString, kViewerColumnCount>& cells) const override
    {
        grid_.RowTexts(row, cells);
    }

  private:
    const GridView& grid_;
};

// The writers take a row's cells as the group file's bytes where those are UTF-8: every cell,
// and so every list and CSV file, is what the cells' text gives. Values in Windows-1252, numbers
// in other forms, characters XML cannot hold, markup and quotes, names that are not UTF-8.
TEST(ViewerColumns, TheCellsFromTheBytesAreTheCellsText)
{
    const char* values[] = {"Ann",
                            "Zo\xC3\xAB",
                            "Cr\xE8me",
                            "0",
                            "1",
                            "0x3",
                            "+2",
                            "-1",
                            "07",
                            "12345678901",
                            " 3",
                            "a,b",
                            "\"q\"",
                            "<b>&amp;</b>",
                            "it's",
                            "\xEF\xBF\xBE",
                            "x\xEF\xBF\xBFy",
                            "\x01\x1F",
                            "\t",
                            "a\rb",
                            "",
                            "\xF0\x9F\x98\x80",
                            "\xED\xA0\x80",
                            "\xC3",
                            "=1+2",
                            "@x"};
    const char* keys[] = {"Name", "Gen",  "Month", "Date",  "BG", "Year", "PN",     "Mail",
                          "Tag",  "Note", "Web",   "Hobby", "FB", "name", "Company"};
    RandomPicks random(20270103);
    QByteArray file;
    for (int r = 0; r < 300; ++r) {
        file += r % 7 == 3 ? "[R\xE9" + QByteArray::number(r) + "]\r\n"
                           : "[R" + QByteArray::number(r) + "\xC3\xA5]\r\n";
        file += "Name=n" + QByteArray::number(r) + "\r\n";
        for (int n = random.Between(0, 12); n > 0; --n)
            file += QByteArray(random.Pick(keys)) + "=" + random.Pick(values) + "\r\n";
    }
    AppFolder dir;
    dir.Write(QString::fromUtf8("MyID/G \xC3\xA9.dat"), file);
    ViewerModel model;
    ShowRequest request;
    request.groups = {QString::fromUtf8("G \xC3\xA9")};
    model.Show(DataPaths(dir.AppDir()), request);
    ASSERT_EQ(model.RowCount(), 300);
    std::array<QString, kViewerColumnCount> texts;
    GridView::Utf8Row bytes;
    for (int r = 0; r < model.RowCount(); ++r) {
        model.RowTexts(r, texts);
        model.RowUtf8(r, bytes);
        for (size_t c = 0; c < texts.size(); ++c)
            ASSERT_EQ(bytes.cells[c].toByteArray(), texts[c].toUtf8())
                << "row " << r << ", column " << c;
    }
    const TextOnly text(model);
    const auto written = [](const std::function<void(QIODevice&)>& write) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        write(out);
        return out.data();
    };
    const QDateTime now(QDate(2027, 1, 3), QTime(12, 0));
    EXPECT_EQ(written([&](QIODevice& out) { WriteHtmlList(model, out); }),
              written([&](QIODevice& out) { WriteHtmlList(text, out); }));
    EXPECT_EQ(written([&](QIODevice& out) { WriteXmlList(model, out, now); }),
              written([&](QIODevice& out) { WriteXmlList(text, out, now); }));
    EXPECT_EQ(written([&](QIODevice& out) { WriteTextList(model, out); }),
              written([&](QIODevice& out) { WriteTextList(text, out); }));
    const std::vector<bool> every(size_t(kViewerColumnCount), true);
    EXPECT_EQ(written([&](QIODevice& out) {
                  CsvWriter csv(out, every);
                  csv.WriteRows(model);
                  csv.Flush();
              }),
              written([&](QIODevice& out) {
                  CsvWriter csv(out, every);
                  csv.WriteRows(text);
                  csv.Flush();
              }));
}

} // namespace
