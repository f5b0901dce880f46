#include "interchange/CsvWriter.h"
#include "interchange/ListWriters.h"
#include "rules/RecordTable.h"
#include "rules/ViewerModel.h"

#include "book/DataPaths.h"
#include "core/TextCodec.h"
#include "support/DialectCases.h"
#include "support/Fixtures.h"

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

} // namespace
