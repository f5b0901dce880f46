// What a property read from a card says: its parameters, its text with the escapes undone, its
// components, and how it is written and described.
#include "interchange/VCard.h"

namespace VCard
{

// Returns the line as the card held it when those bytes still decode cleanly, otherwise builds one
// from name, parameters and value. FromCard() keeps these lines with the record.
QString Property::ContentLine() const
{
    if (!content.isEmpty()) {
        const QString text = QString::fromUtf8(content);
        // A replacement character means the bytes were not valid UTF-8, or held that character
        // themselves; either way the line is built anew below.
        if (!text.contains(QChar::ReplacementCharacter) && !text.contains(QChar(0)))
            return text;
    }
    QString out = group.isEmpty() ? name : group + QLatin1Char('.') + name;
    for (const auto& [key, v] : params) {
        if ((key == QLatin1String("ENCODING") && !hasBinary) || key == QLatin1String("CHARSET") ||
            key == QLatin1String("X-ROLVIK-BAD-DATA"))
            continue; // the value below is decoded text already
        // Unquoted, a colon would end the head early, and a semicolon or comma would split the
        // parameter.
        const bool quote = v.contains(QLatin1Char(':')) || v.contains(QLatin1Char(';')) ||
                           v.contains(QLatin1Char(','));
        out += QLatin1Char(';') + key + QLatin1Char('=') +
               (quote ? QLatin1Char('"') + v + QLatin1Char('"') : v);
    }
    QString v = hasBinary ? QString::fromLatin1(binary.toBase64()) : value;
    // The value is still escaped, so only raw line breaks need care: one left in would cut the
    // property in two.
    v.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out + QLatin1Char(':') + v;
}

// The first match wins and case counts; a missing parameter gives a null string.
QString Property::Param(const QString& n) const
{
    for (const auto& [key, v] : params)
        if (key == n)
            return v;
    return {};
}

// Gathers repeated TYPE parameters and comma lists alike: "TYPE=HOME,Voice;TYPE=pref" gives home,
// voice, pref.
QStringList Property::Types() const
{
    QStringList out;
    for (const auto& [key, v] : params)
        if (key == QLatin1String("TYPE"))
            for (const QString& t : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                out << t.trimmed().toLower();
    return out;
}

// `type` must be lower case, as Types() lowers its entries and the comparison is exact.
bool Property::HasType(const char* type) const
{
    return Types().contains(QLatin1String(type));
}

QString Property::Text() const
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char(',') || n == QLatin1Char(';') || n == QLatin1Char('\\') ||
                     n == QLatin1Char(':'))
                out += n;
            else
                out += QLatin1Char('\\') + QString(n);
            continue;
        }
        out += value[i];
    }
    return out;
}

// With ';', "a\;b;c" gives "a;b" and "c". Empty components keep their place, and an empty value
// gives one empty component.
QStringList Property::Components(QChar separator) const
{
    QStringList raw;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            // The escape stays whole here, since Text() undoes it below; undoing it twice would
            // turn an escaped backslash before "n" into a line break.
            current += value[i];
            current += value[++i];
            continue;
        }
        if (value[i] == separator) {
            raw << current;
            current.clear();
            continue;
        }
        current += value[i];
    }
    raw << current;
    QStringList out;
    for (const QString& r : raw) {
        Property one;
        one.value = r;
        out << one.Text();
    }
    return out;
}

QString Property::Describe() const
{
    QString out = name;
    const QStringList types = Types();
    if (!types.isEmpty())
        out += QStringLiteral(";TYPE=") + types.join(QLatin1Char(','));
    QString shown = hasBinary ? QStringLiteral("(%1 bytes of data)").arg(binary.size()) : Text();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // 57 characters and the three dots make 60, the longest value shown.
    if (shown.size() > 60)
        shown = shown.left(57) + QStringLiteral("...");
    return out + QStringLiteral(": ") + shown;
}

} // namespace VCard
