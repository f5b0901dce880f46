#include "interchange/ListWriters.h"

#include "interchange/ByteOut.h"

#include "core/Error.h"
#include "core/Parallel.h"
#include "core/SaveFile.h"

#include <QBuffer>
#include <QDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace
{

// What XML 1.0 cannot carry at all, not even as a character reference, as it stands in UTF-8
// at `p` (n bytes left): the C0 controls but tab, LF and CR, and the two non-characters U+FFFE
// and U+FFFF. Its length in bytes; 0 for anything else. (A half character has no UTF-8.)
int NotXmlChar(const char* p, qsizetype n)
{
    const auto c = static_cast<unsigned char>(p[0]);
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r' ? 1 : 0;
    if (c == 0xEF && n >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
        (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE)
        return 3;
    return 0;
}

bool NeedsEscaping(QByteArrayView text)
{
    // The bytes that may need it: markup, the controls but tab and LF, and the lead byte of
    // U+FFFE and U+FFFF.
    static const std::array<bool, 256> special = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c)
            table[size_t(c)] = c != '\t' && c != '\n';
        for (const unsigned char c : {'&', '<', '>', '"', '\''})
            table[c] = true;
        table[0xEF] = true;
        return table;
    }();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (special[c] && (c != 0xEF || NotXmlChar(text.data() + i, text.size() - i)))
            return true;
    }
    return false;
}

// The entity of a markup character, written; false for any other character. The XML list
// also writes its apostrophes and its CRs as references (a parser would read a bare CR as LF).
bool Entity(char c, bool xml, ByteOut& out)
{
    switch (c) {
    case '&':
        out << "&amp;";
        return true;
    case '<':
        out << "&lt;";
        return true;
    case '>':
        out << "&gt;";
        return true;
    case '"':
        out << "&quot;";
        return true;
    case '\'':
        if (xml)
            out << "&apos;";
        return xml;
    case '\r':
        if (xml)
            out << "&#13;";
        return xml;
    default:
        return false;
    }
}

// Markup in a cell shows as text: a contact's data cannot add tags or script to the page.
void HtmlCell(QByteArrayView text, ByteOut& out)
{
    if (text.isEmpty()) {
        out << "&nbsp;";
        return;
    }
    const QByteArrayView cell = TrimSpacesAndControls(text);
    if (!NeedsEscaping(cell)) {
        out << cell;
        return;
    }
    for (const char c : cell)
        if (!Entity(c, false, out))
            out.Append(c);
}

void XmlValue(QByteArrayView text, ByteOut& out)
{
    if (!NeedsEscaping(text)) {
        out << text;
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Entity(text[i], true, out))
            continue;
        // A character XML cannot hold shows as the replacement character, so the list stays
        // readable by every XML parser and its reader sees where one was.
        if (const int n = NotXmlChar(text.data() + i, text.size() - i)) {
            out << "\xEF\xBF\xBD";
            i += n - 1;
        } else {
            out.Append(text[i]);
        }
    }
}

// A field of the text list, appended.
template <typename Sink> void TextField(QByteArrayView text, Sink& out)
{
    const bool quoted = text.contains(',') || text.contains('"');
    if (quoted)
        out.Append('"');
    for (const char c : text) {
        if (c == '"') {
            out.Append('"');
            out.Append('"');
        } else if (c == '\r') {
            out.Append('|');
        } else if (c != '\n') {
            out.Append(c);
        }
    }
    if (quoted)
        out.Append('"');
}

// A QByteArray as a TextField sink.
struct Bytes {
    QByteArray& out;
    void Append(char c) { out += c; }
};

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

QString XmlNameFromCaption(const QString& caption, int column)
{
    QStringView rest(caption);
    if (rest.left(3).toString().toUpper() == QLatin1String("XML"))
        rest = rest.mid(3);
    QString name;
    for (const QChar c : rest) {
        const bool start = IsAsciiLetter(c) || c == QLatin1Char('_') || c == QLatin1Char(':');
        if (name.isEmpty()) {
            if (start)
                name += c;
            continue;
        }
        if (start || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
            c == QLatin1Char('.'))
            name += c;
    }
    return name.isEmpty() ? QStringLiteral("Column%1").arg(column) : name;
}

QString TextListField(const QString& text)
{
    QByteArray field;
    Bytes sink{field};
    TextField(text.toUtf8(), sink);
    return QString::fromUtf8(field);
}

namespace
{

// The grid's rows, each written by `row` into a block of rows of its own, several blocks at
// once (Parallel::InOrder), the blocks going to the device in order after what `out` holds. A
// text list's blocks are UTF-16 already.
template <typename WriteRow>
void WriteRows(const GridView& grid, ByteOut& out, QIODevice& device, bool utf16,
               const WriteRow& row)
{
    out.Flush();
    constexpr int kBlock = 2048;
    const int rows = grid.RowCount();
    Parallel::InOrder(
        size_t((rows + kBlock - 1) / kBlock),
        [&](size_t b) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                ByteOut block(buffer, utf16);
                GridView::Utf8Row cells;
                for (int r = int(b) * kBlock, end = std::min(rows, r + kBlock); r < end; ++r) {
                    grid.RowUtf8(r, cells);
                    row(cells, block);
                }
            }
            return buffer.data();
        },
        // A failed write is remembered by the device; committing the file then fails.
        [&](size_t, const QByteArray& bytes) { device.write(bytes); });
}

} // namespace

void WriteHtmlList(const GridView& grid, QIODevice& device)
{
    ByteOut out(device);
    out << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
           "\t\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
           "<html>\r\n\t<head>\r\n\t\t<title>Report</title>\r\n"
           "\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
           "\t</head>\r\n\t<body>\r\n\t\t<table>\r\n\t\t\t<tr>\r\n";
    for (int c = 0; c < kViewerColumnCount; ++c) {
        out << "\t\t\t\t<th>";
        HtmlCell(GridView::HeaderCaption(c).toUtf8(), out);
        out << "</th>\r\n";
    }
    out << "\t\t\t</tr>\r\n";
    WriteRows(grid, out, device, false, [](const GridView::Utf8Row& row, ByteOut& block) {
        block << "\t\t\t<tr>\r\n";
        for (const QByteArrayView cell : row.cells) {
            block << "\t\t\t\t<td>";
            HtmlCell(cell, block);
            block << "</td>\r\n";
        }
        block << "\t\t\t</tr>\r\n";
    });
    out << "\t\t</table>\r\n\t</body>\r\n</html>\r\n\r\n";
}

void WriteXmlList(const GridView& grid, QIODevice& device, const QDateTime& now)
{
    std::array<QByteArray, kViewerColumnCount> open, close;
    for (int c = 0; c < kViewerColumnCount; ++c) {
        const QByteArray name = XmlNameFromCaption(GridView::HeaderCaption(c), c).toUtf8();
        open[size_t(c)] = "  <" + name + ">";
        close[size_t(c)] = "</" + name + ">\r\n";
    }
    ByteOut out(device);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
        << QStringLiteral("<NxGrid xmlns=\"urn:NxID\" createdDate=\"%1\" totalRows=\"%2\">\r\n")
               .arg(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
               .arg(grid.RowCount())
               .toUtf8();
    WriteRows(grid, out, device, false, [&](const GridView::Utf8Row& row, ByteOut& block) {
        block << "<Row>\r\n";
        for (size_t c = 0; c < row.cells.size(); ++c) {
            block << open[c];
            XmlValue(row.cells[c], block);
            block << close[c];
        }
        block << "</Row>\r\n";
    });
    out << "</NxGrid>\r\n";
}

void WriteTextList(const GridView& grid, QIODevice& device)
{
    device.write("\xFF\xFE", 2); // U+FEFF, little endian
    ByteOut out(device, true);
    WriteRows(grid, out, device, true, [](const GridView::Utf8Row& row, ByteOut& block) {
        for (size_t c = 0; c < row.cells.size(); ++c) {
            if (c > 0)
                block.Append(',');
            TextField(row.cells[c], block);
        }
        block << "\r\n";
    });
}

namespace
{

// The grid with a step of the progress at each row read.
class Stepped : public GridView
{
  public:
    Stepped(const GridView& grid, Progress& progress) : grid_(grid), progress_(progress)
    {
        progress_.SetTotal(grid.RowCount());
    }
    int RowCount() const override { return grid_.RowCount(); }
    QString CellText(int column, int row) const override { return grid_.CellText(column, row); }
    int SelectedRow() const override { return grid_.SelectedRow(); }
    void RowTexts(int row, std::array<QString, kViewerColumnCount>& cells) const override
    {
        progress_.Check();
        progress_.Add();
        grid_.RowTexts(row, cells);
    }
    void RowUtf8(int row, Utf8Row& out) const override
    {
        progress_.Check();
        progress_.Add();
        grid_.RowUtf8(row, out);
    }

  private:
    const GridView& grid_;
    Progress& progress_;
};

} // namespace

void SaveList(const GridView& whole, ListType type, const QString& fileName, const QDateTime& now,
              Progress* progress)
{
    std::optional<Stepped> stepped;
    if (progress)
        stepped.emplace(whole, *progress);
    const GridView& grid = stepped ? static_cast<const GridView&>(*stepped) : whole;
    SaveFile file(fileName);
    switch (type) {
    case ListType::Html:
        WriteHtmlList(grid, file);
        break;
    case ListType::Xml:
        WriteXmlList(grid, file, now);
        break;
    case ListType::Text:
        WriteTextList(grid, file);
        break;
    }
    if (progress)
        progress->Check(); // the last moment a Cancel leaves no file
    file.Commit();
}
