#pragma once

// The dialect of group files as a table of files, a name asked for and what reading gives: every
// reader of the store (single keys, many keys at once, every entry, the viewer's rows) is held
// to the same table.

struct ReadCase {
    const char* name;
    const char* file; // "\n" stands for CR LF, "<NUL>" for a NUL byte
    const char* section;
    const char* key;
    const char* expected; // nullptr: the default comes back
};

inline void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
inline const ReadCase kReadCases[] = {
    {"plain", "[A]\nName=Ann\n", "A", "Name", "Ann"},
    {"section case", "[Ann]\nName=x\n", "aNN", "Name", "x"},
    {"key case", "[A]\nNAME=x\n", "A", "name", "x"},
    {"value after first =", "[A]\nWeb=a=b=c\n", "A", "Web", "a=b=c"},
    {"blanks trimmed", "[A]\n  Name  =   Ann Lee   \n", "A", "Name", "Ann Lee"},
    {"tabs trimmed", "[A]\nName=\tAnn\t\n", "A", "Name", "Ann"},
    {"double quotes removed", "[A]\nName=\"Ann\"\n", "A", "Name", "Ann"},
    {"single quotes removed", "[A]\nName='Ann'\n", "A", "Name", "Ann"},
    {"only one pair removed", "[A]\nName=\"\"Ann\"\"\n", "A", "Name", "\"Ann\""},
    {"quotes inside blanks", "[A]\nName=  \" Ann \"  \n", "A", "Name", " Ann "},
    {"mismatched quotes kept", "[A]\nName=\"Ann'\n", "A", "Name", "\"Ann'"},
    {"lone quote kept", "[A]\nName=\"\n", "A", "Name", "\""},
    {"empty value", "[A]\nName=\n", "A", "Name", ""},
    {"missing key", "[A]\nName=Ann\n", "A", "Mail", nullptr},
    {"missing section", "[A]\nName=Ann\n", "B", "Name", nullptr},
    {"before first section", "Name=x\n[A]\nPN=1\n", "A", "Name", nullptr},
    {"line without =", "[A]\nName\n", "A", "Name", nullptr},
    {"comment line", "[A]\n;Name=x\nPN=1\n", "A", "Name", nullptr},
    {"indented comment", "[A]\n   ;Name=x\n", "A", "Name", nullptr},
    {"semicolon inside value", "[A]\nName=a;b\n", "A", "Name", "a;b"},
    {"blanks before [", "  [A]\nName=x\n", "A", "Name", "x"},
    {"first section wins", "[A]\nName=1\n[a]\nName=2\nPN=9\n", "A", "PN", nullptr},
    {"first section value", "[A]\nName=1\n[a]\nName=2\n", "A", "Name", "1"},
    {"first key wins", "[A]\nName=1\nname=2\n", "A", "Name", "1"},
    {"section name with blanks", "[ Ann ]\nName=x\n", " Ann ", "Name", "x"},
    {"section name with = and ;", "[a=b;c]\nName=x\n", "a=b;c", "Name", "x"},
    {"text after ] ignored", "[A] trailing\nName=x\n", "A", "Name", "x"},
    {"non-ASCII section case", "[Ærø]\nName=x\n", "ærø", "Name", "x"},
    {"UTF-8 value", "[A]\nName=Zoë Ørsted\n", "A", "Name", "Zoë Ørsted"},
    {"Windows-1252 value", "[A]\nName=Zo\xEB \x80 \x81\n", "A", "Name", "Zoë € \xC2\x81"},
    // Line ends as Windows reads them: a lone CR ends a line; CR CR LF leaves no CR in a value.
    {"lone CR ends lines", "[A]\rName=Ann\r[B]\rName=Bob", "B", "Name", "Bob"},
    {"lone CR ends a value", "[A]\rName=Ann\rPN=1", "A", "Name", "Ann"},
    {"CR CR LF", "[A]\r\nName=Ann\r\nPN=1\r\n", "A", "Name", "Ann"},
    {"CR CR LF later key", "[A]\r\nName=Ann\r\nPN=1\r\n", "A", "PN", "1"},
    // A NUL ends the value or name it stands in.
    {"NUL ends a value", "[A]\nName=Ann<NUL>Lee\n", "A", "Name", "Ann"},
    {"NUL ends a section name", "[Ann<NUL>junk]\nName=x\n", "Ann", "Name", "x"},
    {"NUL ends a key", "[A]\nName<NUL>junk=x\n", "A", "Name", "x"},
    // Blanks around names are trimmed, in the header and in what the caller passes.
    {"blanks inside brackets", "[ Ann ]\nName=x\n", "Ann", "Name", "x"},
    {"caller's blanks trimmed", "[Ann]\nName=x\n", "  Ann\t", " Name ", "x"},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[A]\nName=Ann\n", "A", "Name", "Ann"},
};
// clang-format on
