#pragma once

#include <QString>

// What a group file gives back for a stored text, as its format documents it: blanks and
// tabs trimmed at both ends, then one surrounding pair of double or single quotes removed.
// Written from the format's rules, not from the reader, so tests can hold the reader to it.
inline QString ReadBackAs(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    QString v = text.mid(b, e - b);
    if (v.size() >= 2 && v.front() == v.back() &&
        (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}
