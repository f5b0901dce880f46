// The card reader's short way for cards this program wrote gives the record name and the very
// entries of the long way (parse every property, map the card, encode the record), and leaves
// every other card to it.
#include "support/Fixtures.h"
#include "support/RandomRecords.h"

#include "core/Error.h"
#include "interchange/Interchange.h"
#include "interchange/VCard.h"

#include <gtest/gtest.h>

namespace
{

// The long way's entries as the group file holds them.
QByteArray LongWay(const VCard::RawCard& raw, QString& recordName)
{
    const VCard::Imported card = VCard::FromCard(VCard::ParseCard(raw));
    recordName = card.recordName;
    QByteArray out;
    for (const auto& [key, value] : VCard::SectionEntries(card))
        out += key.toUtf8() + '=' + value.toUtf8() + "\r\n";
    return out;
}

// How many of the cards of `file` the short way took; each one it took it read as the long way.
int ShortWayTakes(const QByteArray& file)
{
    int taken = 0;
    VCard::PlainCard plain;
    VCard::ForEachRawCard(file, [&](const VCard::RawCard& raw) {
        if (!VCard::ReadPlainCard(raw, plain))
            return;
        ++taken;
        QString name;
        EXPECT_EQ(plain.entries, LongWay(raw, name)) << raw.text.constData();
        EXPECT_EQ(plain.recordName, name);
    });
    return taken;
}

TEST(CardReader, TheShortWayReadsWhatTheLongWayReads)
{
    RandomPicks random(20270104);
    const QString texts[] = {"",           "Ann",       "Øystein Ærø",      "a,b;c\\d",
                             " lead",      "trail ",    "two\nlines",       "tab\there",
                             "x^y\"z",     "tel:+4722", "ann,,bo",          " a , b ,",
                             "@handle",    "日本語",    "🙂 smile",       "\u00A0nbsp\u3000",
                             "\uFEFFmark", "x:y=z",     "https://x.org/a;b"};
    const QString years[] = {"", "1990", "1604", "2000", "0000", "abc", " 1990"};
    int taken = 0;
    for (int i = 0; i < 2000; ++i) {
        ContactRecord r;
        for (const FieldEntry& f : RecordFields()) {
            if (random.Between(0, 2) == 0)
                continue;
            if (f.field == Field::Year)
                r.SetText(f.field, random.Pick(years));
            else if (f.isNumber())
                r.SetNumber(f.field, random.Between(-2, 33));
            else
                r.SetText(f.field, random.Pick(texts));
        }
        const VCard::Entry entry{random.Pick(texts) + QStringLiteral(" %1").arg(i), r,
                                 random.Between(0, 9) == 0 ? MakeJpeg(4, 4) : QByteArray(),
                                 random.Between(0, 1) ? QStringLiteral("urn:uuid:%1").arg(i)
                                                      : QString()};
        for (const VCard::Version v : {VCard::Version::V4, VCard::Version::V3})
            taken += ShortWayTakes(VCard::Write(entry, v));
    }
    // Nearly every card this program writes goes the short way; those with a photo do not.
    EXPECT_GT(taken, 3000);
    EXPECT_LT(taken, 4000);
}

TEST(CardReader, CardsOfOtherWritersTakeTheLongWay)
{
    const QByteArray ours = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nX-ROLVIK-RECORD:Ann\r\n";
    struct Case {
        const char* lines; // between the head above and END
        bool shortWay;
    } cases[] = {
        {"", true},
        // What the short way reads itself, as the long way does.
        {"NICKNAME:\xC2\xA0"
         "Anny\xE2\x80\x83\r\n",
         true}, // blanks outside ASCII trimmed
        {"ADR;LABEL=\"Storgata 1; Oslo\":;;Storgata 1\\; Oslo;;;;\r\n", true},
        {"ADR;LABEL=\"Storgata 1, Oslo\":;;Storgata 1;Bergen;;;\r\n", false}, // in part
        {"ADR:;;Storgata 1\\nOslo;;;;\r\n", true},
        {"TEL;TYPE=cell;PREF=2:+47 1\r\nTEL;type=CELL;pref=1:+47 2\r\n", false}, // one is left
        {"TEL;TYPE=voice,home:  +47 22  \r\nEMAIL;TYPE=work:ann@example.org\r\n", true},
        {"BDAY:--0229\r\nGENDER:f\r\nCATEGORIES:a\\,b,c,,d\r\n", true},
        {"BDAY:1604-03-01\r\nX-ROLVIK-HEIGHT:170\r\nX-ROLVIK-BLOODGROUP:ab\r\n", true},
        {"ORG:Acme;\r\nUID:\r\nUID:urn:uuid:2\r\n", true}, // an empty UID gives way to the next
        // What it leaves to the long way.
        {"item1.EMAIL:ann@example.org\r\n", false},
        {"TEL;CELL:+47 1\r\n", false},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db\r\n", false},
        {"TITLE;CHARSET=ISO-8859-1:Sj\xF8\r\n", false},
        {"BDAY:20070126T101500\r\n", false},
        {"TEL:tel:+47-22\r\n", false},
        {"PHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n", false},
        {"NOTE:kept as a card line\r\n", false},
        {"ORG:Acme;Sales\r\n", false},  // placed only in part
        {"GENDER:\xC3\x9F\r\n", false}, // a letter outside ASCII
    };
    for (const Case& c : cases) {
        const QByteArray card = ours + c.lines + "END:VCARD\r\n";
        EXPECT_EQ(ShortWayTakes(card), c.shortWay ? 1 : 0) << c.lines;
    }
    // And a card that does not name its record is never its to read.
    EXPECT_EQ(ShortWayTakes("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEND:VCARD\r\n"), 0);
}

// Where a line's value begins: the first ":" outside a quoted parameter value, which may hold
// ":" and ";" of its own, wherever the quote falls in the words the search takes. A quote left
// open makes the line no property, and the file is refused.
TEST(CardReader, AColonOrSemicolonInsideQuotesIsNotWhereTheValueOrNameEnds)
{
    struct Case {
        const char* line;
        const char* name;
        const char* param; // the first parameter's value; null: none
        const char* value;
    } cases[] = {
        {"NOTE:a:b", "NOTE", nullptr, "a:b"},
        {"ADR;LABEL=\"a:b;c\":;;x;;;;", "ADR", "a:b;c", ";;x;;;;"},
        {"X-ROLVIK-SOMETHING-LONG;TYPE=\"x:y\":v:w", "X-ROLVIK-SOMETHING-LONG", "x:y", "v:w"},
        {"NOTE;X=\"\":v", "NOTE", "", "v"},
        {"NOTE;X=\"1234567\";Y=\"8:9\":v", "NOTE", "1234567", "v"},
    };
    for (const Case& c : cases) {
        const QByteArray card =
            QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\n") + c.line + "\r\nEND:VCARD\r\n";
        const QList<VCard::Card> cards = VCard::Parse(card);
        ASSERT_EQ(cards.size(), 1) << c.line;
        ASSERT_EQ(cards[0].properties.size(), 3) << c.line;
        const VCard::Property& p = cards[0].properties[2];
        EXPECT_EQ(p.name, QLatin1String(c.name)) << c.line;
        EXPECT_EQ(p.value, QLatin1String(c.value)) << c.line;
        if (c.param) {
            ASSERT_FALSE(p.params.isEmpty()) << c.line;
            EXPECT_EQ(p.params[0].second, QLatin1String(c.param)) << c.line;
        }
    }
    for (const char* open : {"NOTE;X=\"a:b", "ADR;LABEL=\"Storgata 1; Oslo:;;x;;;;"})
        EXPECT_THROW(
            VCard::Parse(QByteArray("BEGIN:VCARD\r\nFN:Ann\r\n") + open + "\r\nEND:VCARD\r\n"),
            RolvikError)
            << open;
}

// An import takes the short way for the cards this program wrote, and leaves the same group
// file as the long way: the same cards, each made to go the long way by a charset on its name.
TEST(CardReader, AnImportWritesTheSameGroupEitherWay)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    QByteArray file;
    RandomPicks random(7);
    const QString names[] = {"Ann Lee", "Bjørn Ødegård", " Zoë ", "Ann Lee", "李 美咲"};
    for (int i = 0; i < 300; ++i) {
        ContactRecord r;
        r.SetText(Field::Name, random.Pick(names));
        r.SetText(Field::Mail, QStringLiteral("p%1@example.org").arg(i));
        r.SetText(Field::Tag, random.Between(0, 1) ? QStringLiteral("a, b") : QString());
        r.SetNumber(Field::Month, random.Between(0, 12));
        r.SetNumber(Field::Date, random.Between(0, 31));
        file += VCard::Write({random.Pick(names), r, {}, {}});
    }
    ASSERT_EQ(ShortWayTakes(file), 300);
    QByteArray longWay = file;
    longWay.replace("\r\nFN:", "\r\nFN;CHARSET=UTF-8:");
    ASSERT_EQ(ShortWayTakes(longWay), 0);
    dir.Write(QStringLiteral("short.vcf"), file);
    dir.Write(QStringLiteral("long.vcf"), longWay);
    const auto a = Interchange::ImportVCard(paths, dir.Path(QStringLiteral("short.vcf")),
                                            QStringLiteral("Short"));
    const auto b = Interchange::ImportVCard(paths, dir.Path(QStringLiteral("long.vcf")),
                                            QStringLiteral("Long"));
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.records.size(), 300);
    EXPECT_TRUE(a.records.contains(QStringLiteral("Ann Lee (2)")));
    EXPECT_EQ(dir.Read(QStringLiteral("MyID/Short.dat")),
              dir.Read(QStringLiteral("MyID/Long.dat")));
}

} // namespace
