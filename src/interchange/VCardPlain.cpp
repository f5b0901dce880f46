// A card's bytes as the short way reads them: see VCardPlain.h.
#include "interchange/VCardPlain.h"

#include "interchange/VCardWriting.h"

namespace VCard::Plain
{

using namespace Mapping;

// One content line is split into name, parameters, types and value, and value bytes are turned
// into text, with no string made on the way. Prop::Parse finds the colon that ends the head,
// passes each part of the head to Prop::Part and then looks up the kind from the upper-cased name.
// What is kept of parameters, types and value are views into the line, so its bytes must outlive
// their use. A false return means the line has a form not handled here, and the Prop may then be
// half filled. The Append functions add to the caller's buffer and leave what it already holds.
void AppendText(Bytes& out, QByteArrayView value)
{
    qsizetype from = 0;
    for (qsizetype i = value.indexOf('\\'); i >= 0 && i + 1 < value.size();
         i = value.indexOf('\\', from)) {
        // An unknown escape keeps both bytes, and a backslash that ends the value is copied by the
        // last append: "a\,b\q" gives "a,b\q".
        out.append(value.sliced(from, i - from));
        const char n = value[i + 1];
        if (n == 'n' || n == 'N')
            out += '\n';
        else if (n == ',' || n == ';' || n == '\\' || n == ':')
            out += n;
        else
            out.append(value.sliced(i, 2));
        // Skipping both bytes keeps the second backslash of a pair from starting another escape.
        from = i + 2;
    }
    out.append(value.sliced(from));
}

void AppendWithout(Bytes& out, QByteArrayView text, char left)
{
    for (qsizetype at = text.indexOf(left); at >= 0; at = text.indexOf(left)) {
        out.append(text.first(at));
        text = text.sliced(at + 1);
    }
    out.append(text);
}

void AppendForRecord(Bytes& out, QByteArrayView text, QByteArrayView lineBreak)
{
    bool first = true;
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = from;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        // CR and LF each end a line; the empty line this leaves inside CR LF is dropped like a
        // blank one, so " a", CR LF, "b " gives "a", lineBreak, "b".
        const QByteArrayView line = Writing::TrimmedUtf8(text.sliced(from, end - from));
        if (!line.isEmpty()) {
            if (!first)
                out += lineBreak;
            first = false;
            AppendWithout(out, line, '\0');
        }
        from = end + 1;
    }
}

void AppendExact(Bytes& out, QByteArrayView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r' && c != '\0')
            continue;
        out.append(text.sliced(from, i - from));
        // Only LF leaves a blank, so CR LF becomes one blank and not two.
        if (c == '\n')
            out += ' ';
        from = i + 1;
    }
    out.append(text.sliced(from));
}

bool Prop::Parse(QByteArrayView line)
{
    bool quoted = false;
    qsizetype colon = 0;
    // A colon inside quotes belongs to a parameter: in TEL;X="a:b":1 the value is "1".
    while (colon < line.size() && (line[colon] != ':' || quoted))
        quoted = quoted != (line[colon++] == '"');
    const QByteArrayView head = line.first(colon);
    // No colon outside quotes means no property, and a caret may start an RFC 6868 escape, which
    // is not undone here.
    if (colon == 0 || colon == line.size() || head.contains('^'))
        return false;
    value = line.sliced(colon + 1);
    params.clear();
    types.clear();
    // The parts at ";" outside quotes.
    qsizetype from = 0;
    quoted = false;
    // Running one past the end hands over the last part too: "TEL;TYPE=cell" is cut at 3 and at
    // 13. Only the name can start at 0.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && (head[i] != ';' || quoted)) {
            quoted = quoted != (head[i] == '"');
            continue;
        }
        if (!Part(head.sliced(from, i - from), from == 0))
            return false;
        from = i + 1;
    }
    kind = KindOf(Name());
    return true;
}

bool Prop::Part(QByteArrayView part, bool first)
{
    if (first) {
        const QByteArrayView n = part.trimmed();
        // A dot means a group prefix, and a name longer than the fixed buffer would overrun it.
        if (n.isEmpty() || n.contains('.') || n.size() > qsizetype(name.size()) || !IsAscii(n))
            return false;
        nameSize = n.size();
        for (qsizetype k = 0; k < n.size(); ++k)
            name[size_t(k)] = char(n[k] >= 'a' && n[k] <= 'z' ? n[k] - 32 : n[k]);
        return true;
    }
    // Names in ASCII only: one outside it may be another in upper case ("ENCODıNG").
    const qsizetype eq = part.indexOf('=');
    // This also turns away the bare types of 2.1, as in "TEL;CELL".
    if (eq < 0 || !IsAscii(part.first(eq)))
        return false;
    QByteArrayView v = Writing::TrimmedUtf8(part.sliced(eq + 1));
    // The size test keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.sliced(1, v.size() - 2);
    const HeadParam param{part.first(eq).trimmed(), v};
    for (const char* changesTheValue :
         {"ENCODING", "CHARSET", "VALUE", "X-APPLE-OMIT-YEAR", "X-ROLVIK-BAD-DATA"})
        if (Equals(param.name, changesTheValue))
            return false;
    params.push_back(param);
    if (Equals(param.name, "TYPE") && !IsAscii(v))
        return false; // a type outside ASCII may be another in lower case
    // "cell,,work" gives "cell" and "work": k > at skips the empty item, and k reaching the size
    // closes the last.
    if (Equals(param.name, "TYPE"))
        for (qsizetype k = 0, at = 0; k <= v.size(); ++k)
            if (k == v.size() || v[k] == ',') {
                if (k > at) {
                    const QByteArrayView t = v.sliced(at, k - at).trimmed();
                    types.push_back(QLatin1StringView(t.data(), t.size()));
                }
                at = k + 1;
            }
    return true;
}

} // namespace VCard::Plain
