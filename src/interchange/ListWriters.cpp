#include "interchange/ListWriters.h"

#include "core/Error.h"
#include "core/SaveFile.h"

#include <QDir>
#include <QStringEncoder>
#include <optional>

namespace
{

// Text goes out in chunks: one write call per line would cost more than the text itself.
class Out
{
  public:
    explicit Out(QIODevice& device, bool utf16 = false) : device_(device), utf16_(utf16) {}
    ~Out() { Flush(); }
    Out& operator<<(QStringView text)
    {
        buffer_ += text;
        if (buffer_.size() >= 1 << 16)
            Flush();
        return *this;
    }
    void Flush()
    {
        if (buffer_.isEmpty())
            return;
        QStringEncoder encoder(utf16_ ? QStringEncoder::Utf16LE : QStringEncoder::Utf8);
        const QByteArray bytes = encoder.encode(buffer_);
        // A failed write is remembered by the device; committing the file then fails.
        device_.write(bytes);
        buffer_.resize(0); // keeps its memory for the next chunk, unlike clear()
    }

  private:
    QIODevice& device_;
    bool utf16_;
    QString buffer_;
};

// What XML 1.0 cannot carry at all, not even as a character reference: the C0 controls but
// tab, LF and CR, the two non-characters U+FFFE and U+FFFF, and half characters.
bool NotXmlChar(char16_t u)
{
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF ||
           QChar::isSurrogate(u);
}

bool NeedsEscaping(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || u == '\r' || NotXmlChar(u))
            return true;
    }
    return false;
}

// Markup in a cell shows as text: a contact's data cannot add tags or script to the page.
QString HtmlCell(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    QString cell = TrimSpacesAndControls(text);
    if (!NeedsEscaping(cell))
        return cell;
    cell.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return cell;
}

QString XmlValue(const QString& text)
{
    if (!NeedsEscaping(text))
        return text;
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            value += QStringLiteral("&amp;");
            break;
        case '<':
            value += QStringLiteral("&lt;");
            break;
        case '>':
            value += QStringLiteral("&gt;");
            break;
        case '"':
            value += QStringLiteral("&quot;");
            break;
        case '\'':
            value += QStringLiteral("&apos;");
            break;
        case '\r': // a parser would read a bare CR as LF
            value += QStringLiteral("&#13;");
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                value += c;
                value += text[++i];
            } else if (NotXmlChar(c.unicode())) {
                // A character XML cannot hold shows as the replacement character, so the list
                // stays readable by every XML parser and its reader sees where one was.
                value += QChar(QChar::ReplacementCharacter);
            } else {
                value += c;
            }
        }
    }
    return value;
}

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
    QString field;
    field.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            field += QStringLiteral("\"\"");
        else if (c == QLatin1Char('\r'))
            field += QLatin1Char('|');
        else if (c != QLatin1Char('\n'))
            field += c;
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

void WriteHtmlList(const GridView& grid, QIODevice& device)
{
    Out out(device);
    out << u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
           u"\t\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
           u"<html>\r\n\t<head>\r\n\t\t<title>Report</title>\r\n"
           u"\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
           u"\t</head>\r\n\t<body>\r\n\t\t<table>\r\n\t\t\t<tr>\r\n";
    for (int c = 0; c < kViewerColumnCount; ++c)
        out << u"\t\t\t\t<th>" << HtmlCell(GridView::HeaderCaption(c)) << u"</th>\r\n";
    out << u"\t\t\t</tr>\r\n";
    std::array<QString, kViewerColumnCount> cells;
    for (int r = 0; r < grid.RowCount(); ++r) {
        grid.RowTexts(r, cells);
        out << u"\t\t\t<tr>\r\n";
        for (int c = 0; c < kViewerColumnCount; ++c)
            out << u"\t\t\t\t<td>" << HtmlCell(cells[size_t(c)]) << u"</td>\r\n";
        out << u"\t\t\t</tr>\r\n";
    }
    out << u"\t\t</table>\r\n\t</body>\r\n</html>\r\n\r\n";
}

void WriteXmlList(const GridView& grid, QIODevice& device, const QDateTime& now)
{
    QStringList names;
    for (int c = 0; c < kViewerColumnCount; ++c)
        names << XmlNameFromCaption(GridView::HeaderCaption(c), c);
    Out out(device);
    out << u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
        << QStringLiteral("<NxGrid xmlns=\"urn:NxID\" createdDate=\"%1\" totalRows=\"%2\">\r\n")
               .arg(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
               .arg(grid.RowCount());
    std::array<QString, kViewerColumnCount> cells;
    for (int r = 0; r < grid.RowCount(); ++r) {
        grid.RowTexts(r, cells);
        out << u"<Row>\r\n";
        for (int c = 0; c < kViewerColumnCount; ++c)
            out << u"  <" << names[c] << u">" << XmlValue(cells[size_t(c)]) << u"</" << names[c]
                << u">\r\n";
        out << u"</Row>\r\n";
    }
    out << u"</NxGrid>\r\n";
}

void WriteTextList(const GridView& grid, QIODevice& device)
{
    Out out(device, true);
    out << u"\uFEFF";
    std::array<QString, kViewerColumnCount> cells;
    for (int r = 0; r < grid.RowCount(); ++r) {
        grid.RowTexts(r, cells);
        for (int c = 0; c < kViewerColumnCount; ++c) {
            if (c > 0)
                out << u",";
            out << TextListField(cells[size_t(c)]);
        }
        out << u"\r\n";
    }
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
