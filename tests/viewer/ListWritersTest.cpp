/*
 * Checks the HTML, XML and text lists and the CSV export from two sides: against bytes or fields
 * written out in the tests, and through Python's own parsers, which know nothing of the writers. A
 * small in-memory grid supplies the cells, and tests change single cells of it before writing.
 * Writers run into a buffer when the bytes are compared and into files in a temporary folder when
 * Python reads them. The tests that need Python skip themselves if python3 cannot be found.
 * Edge-case cells sit at fixed row and column positions, so changing one in the grid means
 * changing the expected values of several tests.
 */
#include "interchange/ListWriters.h"
#include "interchange/CsvWriter.h"

#include "support/Fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace
{

// A grid whose cells the test sets: two rows, all columns "c<col>r<row>" but for the cells that
// show the edge cases.
class FakeGrid : public GridView
{
  public:
    // Indexed by row and then column, the reverse of CellText's argument order. It is public so
    // that a test can overwrite cells or add rows; RowCount follows its size.
    std::vector<std::array<QString, kViewerColumnCount>> rows;
    FakeGrid()
    {
        // Each cell names its own place, so a swapped row or column shows up in a comparison:
        // column 12 of row 0 holds "c12r0".
        rows.resize(2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < kViewerColumnCount; ++c)
                rows[size_t(r)][size_t(c)] = QStringLiteral("c%1r%2").arg(c).arg(r);
        rows[0][3] = QStringLiteral("Tom & Jerry");
        // Empty and blank are separate cases: the HTML list gives an empty cell a no-break space
        // but a cell of three spaces nothing, while the XML list keeps the three spaces.
        rows[0][4] = QString();             // empty
        rows[0][5] = QStringLiteral("   "); // three spaces
        rows[0][16] = QStringLiteral("Smith, John");
        rows[0][22] = QStringLiteral("5\"");
        rows[1][3] = QStringLiteral("<b>bold</b>");
        // Each writer treats this one differently: HTML keeps both characters, XML turns the CR
        // into a reference, and the text list writes "a|bc".
        rows[1][16] = QStringLiteral("a\rb\nc"); // CR and LF
        rows[1][26] = QString();
        // Non-ASCII, an apostrophe, quotes and a comma in one value. The apostrophe is escaped in
        // XML but not in HTML.
        rows[1][12] = QStringLiteral("Zoë's \"x\", y");
    }
    int RowCount() const override { return int(rows.size()); }
    QString CellText(int c, int r) const override { return rows[size_t(r)][size_t(c)]; }
    int SelectedRow() const override { return -1; }
};

// Fits the writers that take only a grid and a device. WriteXmlList also takes a time, so its test
// sets up a buffer of its own.
QByteArray Write(void (*writer)(const GridView&, QIODevice&), const GridView& grid)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writer(grid, buffer);
    return buffer.data();
}

// Python's answer, as JSON, for a script run on one argument; a failure fails the test.
QJsonDocument Python(const QString& script, const QString& argument)
{
    QProcess process;
    // With -c, Python puts the argument after the script into sys.argv[1]. No shell is involved,
    // so neither string needs quoting.
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                  {QStringLiteral("-c"), script, argument});
    // The exit code is asked for only once the process has ended within 30 seconds; a process that
    // never started also lands in this branch.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        // ADD_FAILURE does not leave the test, so the caller goes on with an empty document.
        // Callers that index into the rows must therefore assert their number first.
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput());
}

// The HTML list built from its table of lines: tabs, text, CR LF; the file ends with an empty
// line.
TEST(ListWriters, HtmlByteForByte)
{
    const FakeGrid grid;
    QByteArray expected = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
                          "\t\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                          "<html>\r\n"
                          "\t<head>\r\n"
                          "\t\t<title>Report</title>\r\n"
                          "\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\">\r\n"
                          "\t</head>\r\n"
                          "\t<body>\r\n"
                          "\t\t<table>\r\n"
                          "\t\t\t<tr>\r\n";
    // In column order, one for each of the 27 columns. The spellings are part of the expected
    // bytes, so they have to match the column captions letter for letter.
    const char* captions[] = {
        "Group",         "Record Name",    "Gender",  "Name",      "Nick Name",   "Birth Place",
        "B. Year",       "B. Month",       "B. Date", "Zodiac",    "Blood Group", "Ocupation",
        "Phone",         "Mobile",         "Fax",     "BB PIN",    "Address",     "E-Mail",
        "Website",       "Facebook",       "Twitter", "Instagram", "Hoby",        "Ambition",
        "Favorite Food", "Favorite Drink", "Tag"};
    for (const char* caption : captions)
        expected += QByteArray("\t\t\t\t<th>") + caption + "</th>\r\n";
    expected += "\t\t\t</tr>\r\n";
    for (int r = 0; r < 2; ++r) {
        expected += "\t\t\t<tr>\r\n";
        // Starts from the grid's default text and replaces it for the edge cases, whose conditions
        // mirror the cells set in FakeGrid's constructor.
        for (int c = 0; c < kViewerColumnCount; ++c) {
            QByteArray cell = "c" + QByteArray::number(c) + "r" + QByteArray::number(r);
            if (r == 0 && c == 3)
                cell = "Tom &amp; Jerry"; // shows as "Tom & Jerry"
            if (r == 0 && c == 4)
                cell = "&nbsp;";
            if (r == 0 && c == 5)
                cell = ""; // three spaces: an empty cell
            if (r == 0 && c == 16)
                cell = "Smith, John";
            if (r == 0 && c == 22)
                cell = "5&quot;";
            if (r == 1 && c == 3)
                cell = "&lt;b&gt;bold&lt;/b&gt;"; // never markup
            if (r == 1 && c == 16)
                cell = "a\rb\nc";
            if (r == 1 && c == 26)
                cell = "&nbsp;";
            if (r == 1 && c == 12)
                cell = "Zo\xC3\xAB's &quot;x&quot;, y";
            expected += "\t\t\t\t<td>" + cell + "</td>\r\n";
        }
        expected += "\t\t\t</tr>\r\n";
    }
    expected += "\t\t</table>\r\n\t</body>\r\n</html>\r\n\r\n";
    EXPECT_EQ(Write(WriteHtmlList, grid), expected);
}

TEST(ListWriters, XmlByteForByte)
{
    const FakeGrid grid;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A fixed time makes the createdDate attribute predictable. Its one-digit month, day, minute
    // and second show that each is padded to two digits: 2016-06-01T14:05:09.
    WriteXmlList(grid, buffer, QDateTime(QDate(2016, 6, 1), QTime(14, 5, 9)));
    // The captions with their spaces taken out: "B. Year" gives "B.Year" and "BB PIN" gives
    // "BBPIN". Dots and hyphens stay, since an XML name may hold them after its first character.
    const char* names[] = {"Group",         "RecordName", "Gender",  "Name",     "NickName",
                           "BirthPlace",    "B.Year",     "B.Month", "B.Date",   "Zodiac",
                           "BloodGroup",    "Ocupation",  "Phone",   "Mobile",   "Fax",
                           "BBPIN",         "Address",    "E-Mail",  "Website",  "Facebook",
                           "Twitter",       "Instagram",  "Hoby",    "Ambition", "FavoriteFood",
                           "FavoriteDrink", "Tag"};
    QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                          "<NxGrid xmlns=\"urn:NxID\" createdDate=\"2016-06-01T14:05:09\" "
                          "totalRows=\"2\">\r\n";
    for (int r = 0; r < 2; ++r) {
        expected += "<Row>\r\n";
        for (int c = 0; c < kViewerColumnCount; ++c) {
            QByteArray value = "c" + QByteArray::number(c) + "r" + QByteArray::number(r);
            if (r == 0 && c == 3)
                value = "Tom &amp; Jerry";
            if (r == 0 && c == 4)
                value = "";
            if (r == 0 && c == 5)
                value = "   ";
            if (r == 0 && c == 16)
                value = "Smith, John";
            if (r == 0 && c == 22)
                value = "5&quot;";
            if (r == 1 && c == 3)
                value = "&lt;b&gt;bold&lt;/b&gt;";
            // An XML parser turns a bare CR into LF, so only a character reference brings it back
            // as CR. The LF can stand as it is.
            if (r == 1 && c == 16)
                value = "a&#13;b\nc";
            if (r == 1 && c == 26)
                value = "";
            if (r == 1 && c == 12)
                value = "Zo\xC3\xAB&apos;s &quot;x&quot;, y";
            expected += QByteArray("  <") + names[c] + ">" + value + "</" + names[c] + ">\r\n";
        }
        expected += "</Row>\r\n";
    }
    expected += "</NxGrid>\r\n";
    EXPECT_EQ(buffer.data(), expected);
}

TEST(ListWriters, TextListIsUtf16WithItsFields)
{
    const FakeGrid grid;
    QStringList lines;
    for (int r = 0; r < 2; ++r) {
        QStringList fields;
        // Fills all the columns by the default pattern first; the branches below then replace the
        // cells that FakeGrid sets apart.
        for (int c = 0; c < kViewerColumnCount; ++c)
            fields << QStringLiteral("c%1r%2").arg(c).arg(r);
        if (r == 0) {
            fields[3] = QStringLiteral("Tom & Jerry");
            fields[4] = QString();
            fields[5] = QStringLiteral("   ");
            fields[16] = QStringLiteral("\"Smith, John\"");
            // A quote anywhere makes the text list quote the field, with the inner quote doubled.
            // The CSV export differs: there a quote that is not the first character leaves the
            // field bare.
            fields[22] = QStringLiteral("\"5\"\"\""); // five characters
        } else {
            fields[3] = QStringLiteral("<b>bold</b>");
            fields[16] = QStringLiteral("a|bc");
            fields[26] = QString();
            fields[12] = QString::fromUtf8("\"Zoë's \"\"x\"\", y\"");
        }
        lines << fields.join(QLatin1Char(','));
    }
    // The byte order mark comes once, before the first row; there is no caption line, and the last
    // row ends in CR LF too.
    const QString text =
        QString(QChar(0xFEFF)) + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray expected;
    // Little-endian, the low byte first: U+FEFF becomes FF FE. A QChar is one UTF-16 unit, so a
    // character outside the BMP would come out as its two surrogates in order.
    for (const QChar c : text) {
        expected += char(c.unicode() & 0xFF);
        expected += char(c.unicode() >> 8);
    }
    EXPECT_EQ(Write(WriteTextList, grid), expected);
    EXPECT_TRUE(expected.startsWith("\xFF\xFE"));
}

TEST(ListWriters, XmlNamesAndTextFieldsByTheirRules)
{
    // Spaces go, and so does a start that a name may not have: the letters "XML", which the
    // standard reserves, or digits. If nothing is left, as with "123", the name is "Column" and
    // the number passed in, here Column7.
    EXPECT_EQ(XmlNameFromCaption(QStringLiteral("B. Year"), 6), QStringLiteral("B.Year"));
    EXPECT_EQ(XmlNameFromCaption(QStringLiteral("XMLdata"), 0), QStringLiteral("data"));
    EXPECT_EQ(XmlNameFromCaption(QStringLiteral("12 go"), 0), QStringLiteral("go"));
    EXPECT_EQ(XmlNameFromCaption(QStringLiteral("123"), 7), QStringLiteral("Column7"));
    EXPECT_EQ(TextListField(QStringLiteral("5\"")), QStringLiteral("\"5\"\"\""));
    EXPECT_EQ(TextListField(QString()), QString());
}

TEST(CsvWriter, FieldsByTheirColumnsRule)
{
    // A field is quoted for a comma, a CR, an LF or a quote as its first character. A quote
    // further in does not call for quoting, but is doubled once something else does, as in the
    // value with both quotes and a comma below.
    EXPECT_EQ(QuoteIfNeeded(QStringLiteral("Smith, John")), QStringLiteral("\"Smith, John\""));
    EXPECT_EQ(QuoteIfNeeded(QStringLiteral("5\" tall")), QStringLiteral("5\" tall"));
    EXPECT_EQ(QuoteIfNeeded(QStringLiteral("\"Bob\" Smith")),
              QStringLiteral("\"\"\"Bob\"\" Smith\""));
    EXPECT_EQ(QuoteIfNeeded(QStringLiteral("a\rb")), QStringLiteral("\"a\rb\""));
    for (const char* bare : {"=1+2", "+47 1", "-x", "@y"})
        EXPECT_EQ(QuoteIfNeeded(QLatin1String(bare)), QLatin1String(bare));
    EXPECT_EQ(QuoteIfNeeded(QStringLiteral("a \"b\", c")), QStringLiteral("\"a \"\"b\"\", c\""));
    // Columns 12 and 13 are quoted whatever they hold, even when empty; column 3 follows the rule
    // of need, so its empty text stays empty.
    EXPECT_EQ(CsvField(12, QStringLiteral("12345")), QStringLiteral("\"12345\""));
    EXPECT_EQ(CsvField(13, QString()), QStringLiteral("\"\""));
    EXPECT_EQ(CsvField(3, QString()), QString());
    // One flag per column, by column index. Unticked columns vanish from the header and from the
    // rows alike, and the ticked ones keep the grid's order.
    std::vector<bool> ticked(kViewerColumnCount, false);
    ticked[1] = ticked[3] = ticked[12] = true;
    EXPECT_EQ(CsvHeader(ticked), QStringLiteral("Record Name,Name,Phone"));
    const FakeGrid grid;
    EXPECT_EQ(CsvRow(grid, 0, ticked), QStringLiteral("c1r0,Tom & Jerry,\"c12r0\""));
}

// Lengths 1 to 20 give whole blocks as well as rests of every size, and the special character
// visits each position in them. The letters x and é are the counter-check: neither may bring on
// quotes.
TEST(CsvWriter, AnyCharacterThatNeedsQuotesIsFoundWhereverItStands)
{
    // Fields are looked at eight bytes at a time and a padded rest.
    for (int n = 1; n <= 20; ++n)
        for (int at = 0; at < n; ++at)
            for (const QChar c : {u',', u'\r', u'\n', u'"', u'x', u'\u00E9'}) {
                QString text(n, u'a');
                text[at] = c;
                // A quote counts only at position 0. For length 3 that text is a quote and "aa",
                // and the expected field is three quotes, "aa" and one closing quote.
                const bool needed = c == u',' || c == u'\r' || c == u'\n' || (c == u'"' && at == 0);
                QString quoted = text;
                quoted.replace(u'"', QStringLiteral("\"\""));
                EXPECT_EQ(QuoteIfNeeded(text),
                          needed ? QLatin1Char('"') + quoted + QLatin1Char('"') : text)
                    << n << " " << at << " " << int(c.unicode());
            }
}

TEST(CsvWriter, WritesEveryRowAndStopsWhereTheStepSays)
{
    FakeGrid grid;
    // Rows 2 to 2999 are copies of row 1, so the expected file is the header, the line of row 0
    // and then one line repeated.
    grid.rows.resize(3000, grid.rows[1]);
    std::vector<bool> ticked(kViewerColumnCount, false);
    ticked[1] = ticked[12] = true;
    // These lines come from CsvRow itself: this test is about which rows are written, while the
    // form of a field is checked elsewhere.
    const QByteArray first = CsvRow(grid, 0, ticked).toUtf8() + "\r\n";
    const QByteArray row = CsvRow(grid, 1, ticked).toUtf8() + "\r\n";
    // No row is numbered -1, so that run goes to the end; the other is refused at row 2048.
    for (const int stopAt : {-1, 2048}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvWriter writer(buffer, ticked);
        std::vector<int> asked;
        // The step is asked before rows 0, 1024 and 2048, not for every row. Refusing 2048 leaves
        // rows 0 to 2047 written and makes WriteRows return false.
        const bool whole = writer.WriteRows(grid, [&](int r) {
            asked.push_back(r);
            return r != stopAt;
        });
        // Flushed after a stopped run as well, since the rows before the stop are expected in the
        // buffer.
        writer.Flush();
        EXPECT_EQ(whole, stopAt < 0);
        EXPECT_EQ(asked, std::vector<int>({0, 1024, 2048}));
        const int rows = stopAt < 0 ? 3000 : stopAt;
        QByteArray expected = "Record Name,Phone\r\n" + first;
        for (int r = 1; r < rows; ++r)
            expected += row;
        EXPECT_EQ(buffer.data(), expected) << "stop at " << stopAt;
    }
}

// XML 1.0 cannot carry most C0 controls, even as references: a value holding one (the vCard
// import keeps them) must not make the whole list unreadable. Such a character becomes U+FFFD;
// everything else, characters beyond the BMP among them, stays exact.
TEST(ListWriters, XmlListWithControlCharactersStaysReadable)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    FakeGrid grid;
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // unsplit, the "b" would become part of it. U+FFFF is no control character, but XML 1.0
    // excludes it too; the tab is allowed and must survive.
    grid.rows[0][3] = QStringLiteral("a\x01"
                                     "b\x1F\x0B") +
                      QChar(0xFFFF) + QStringLiteral("\tc");
    // The first character takes two QChars. A check that looked at surrogates one by one would
    // replace both halves.
    grid.rows[1][10] = QString::fromUtf8("\xF0\x9F\x98\x80 x<y & \"z\"");
    AppFolder dir;
    SaveList(grid, ListType::Xml, dir.Path(QStringLiteral("l.xml")));
    // ElementTree gives None for the text of an empty element, hence the "or ''". Walking the
    // children by position keeps the namespace on their tags out of it.
    const QJsonArray rows = Python(QStringLiteral("import json, sys, xml.etree.ElementTree as ET\n"
                                                  "root = ET.parse(sys.argv[1]).getroot()\n"
                                                  "print(json.dumps([[c.text or '' for c in r] "
                                                  "for r in root]))"),
                                   dir.Path(QStringLiteral("l.xml")))
                                .array();
    // Stops here if Python failed, before the rows are indexed.
    ASSERT_EQ(rows.size(), 2);
    const QChar r(QChar::ReplacementCharacter);
    EXPECT_EQ(rows[0].toArray()[3].toString(),
              QStringLiteral("a") + r + QStringLiteral("b") + r + r + r + QStringLiteral("\tc"));
    EXPECT_EQ(rows[1].toArray()[10].toString(), grid.rows[1][10]);
    EXPECT_EQ(rows[0].toArray()[1].toString(), grid.rows[0][1]);
}

// Values that break a CSV reader unless quoted, and values that must stay bare: Python's csv
// reads every row back as 27 fields, exactly.
TEST(CsvWriter, PythonsCsvReadsEveryRowAsItsCells)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    FakeGrid grid;
    grid.rows[0][3] = QStringLiteral("\"Bob\" Smith");
    // A line end inside a quoted field must not begin a new record; the row count below would show
    // it.
    grid.rows[0][4] = QStringLiteral("line one\r\nline two");
    grid.rows[0][5] = QStringLiteral("a\rb");
    grid.rows[0][6] = QStringLiteral("c\nd");
    grid.rows[1][3] = QStringLiteral("=1+2");
    grid.rows[1][4] = QStringLiteral("+47 900");
    grid.rows[1][5] = QStringLiteral("-x");
    grid.rows[1][6] = QStringLiteral("@y");
    grid.rows[1][7] = QStringLiteral("5\" tall");
    AppFolder dir;
    QFile csv(dir.Path(QStringLiteral("l.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    CsvWriter writer(csv, std::vector<bool>(kViewerColumnCount, true));
    ASSERT_TRUE(writer.WriteRows(grid));
    // Flush and close come before Python opens the file by its path, so that it finds all the
    // rows.
    writer.Flush();
    csv.close();
    // Opening with newline='' hands the csv module CR and LF as they stand in the file; otherwise
    // Python would turn both CR and CR LF into LF. The slice drops the header.
    const QJsonArray rows =
        Python(QStringLiteral("import csv, json, sys\n"
                              "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                              "    print(json.dumps(list(csv.reader(f))[1:]))"),
               dir.Path(QStringLiteral("l.csv")))
            .array();
    ASSERT_EQ(rows.size(), 2);
    for (int r = 0; r < 2; ++r) {
        QStringList read;
        for (const QJsonValue& cell : rows[r].toArray())
            read << cell.toString();
        EXPECT_EQ(read, QStringList(grid.rows[size_t(r)].begin(), grid.rows[size_t(r)].end()))
            << "row " << r;
    }
    // What needs no quotes keeps the form it had.
    EXPECT_TRUE(dir.Read(QStringLiteral("l.csv")).contains(",=1+2,+47 900,-x,@y,5\" tall,"));
}

// What we write, read back by Python's own csv, XML and HTML readers.
TEST(ListWriters, IndependentReadersGiveBackTheCells)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // CR and LF cannot stand in the text list (CR becomes "|", LF is dropped) nor, for HTML,
    // blanks at the ends: the grid for this test has none of those.
    FakeGrid grid;
    grid.rows[1][16] = QStringLiteral("a b");
    grid.rows[0][5] = QStringLiteral("x");
    AppFolder dir;
    SaveList(grid, ListType::Html, dir.Path(QStringLiteral("l.html")));
    SaveList(grid, ListType::Xml, dir.Path(QStringLiteral("l.xml")));
    SaveList(grid, ListType::Text, dir.Path(QStringLiteral("l.txt")));
    std::vector<bool> all(kViewerColumnCount, true);
    QFile csv(dir.Path(QStringLiteral("l.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    CsvWriter writer(csv, all);
    ASSERT_TRUE(writer.WriteRows(grid));
    writer.Flush();
    csv.close();

    // The CSV and the HTML table begin with a row of captions, which the slices drop; the text
    // list has none. The utf-16 codec takes the byte order from the mark at the file's start. The
    // HTML parser resolves character references before it hands over the text.
    const char* script = R"PY(
import csv, json, sys, html.parser, xml.etree.ElementTree as ET
d = sys.argv[1]
out = {}
with open(d + '/l.csv', newline='', encoding='utf-8') as f:
    out['csv'] = list(csv.reader(f))[1:]
with open(d + '/l.txt', newline='', encoding='utf-16') as f:
    out['txt'] = list(csv.reader(f))
root = ET.parse(d + '/l.xml').getroot()
out['xml'] = [[(c.text or '') for c in row] for row in root]
out['xmlrows'] = root.get('totalRows')
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(open(d + '/l.html', encoding='utf-8').read())
out['html'] = p.rows[1:]
print(json.dumps(out))
)PY";
    const QJsonObject out = Python(QLatin1String(script), dir.AppDir()).object();
    // A key that is absent gives no rows, so a failed script ends in unequal lists and not in a
    // bad index.
    auto rowsOf = [&out](const char* key) {
        std::vector<QStringList> rows;
        for (const QJsonValue& row : out.value(QLatin1String(key)).toArray()) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray())
                cells << cell.toString();
            rows.push_back(cells);
        }
        return rows;
    };
    // QString compares null and empty as equal, so the grid's null cells match the empty strings
    // that come back through JSON.
    std::vector<QStringList> cells;
    for (const auto& row : grid.rows)
        cells.emplace_back(QStringList(row.begin(), row.end()));
    EXPECT_EQ(rowsOf("csv"), cells);
    EXPECT_EQ(rowsOf("txt"), cells);
    EXPECT_EQ(rowsOf("xml"), cells);
    EXPECT_EQ(out.value(QStringLiteral("xmlrows")).toString(), QStringLiteral("2"));
    std::vector<QStringList> shown = cells;
    shown[0][4] = shown[1][26] = QString(QChar(0xA0)); // an empty cell shows as a no-break space
    EXPECT_EQ(rowsOf("html"), shown);
}

} // namespace
