/*
 * Writes small or very large profile-style files into a temporary folder and checks what IniFile,
 * IniSnapshot and IniFile::Batch read from them and leave on disk. A snapshot is one parse of the
 * file that readers can hold; a batch collects edits and puts them on disk at Commit. Parses are
 * kept between reads and after saves, so a test that must see the bytes on disk calls
 * IniFile::DropCache first or compares the raw file. Large files are parsed twice, once in pieces
 * or parts and once in a single pass, and the two must agree. Tests that change process-wide
 * settings, such as the thread limit, the file-size limit or the log handler, put them back before
 * they end.
 */
#include "core/IniFile.h"

#include "book/DataPaths.h"
#include "core/Error.h"
#include "core/IniData.h"
#include "core/Parallel.h"
#include "core/TextCodec.h"
#include "support/DialectCases.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// An empty fixture: it only ties the ReadCase parameter to the test below, so a new row in
// kReadCases becomes a test of its own without any code here.
class IniRead : public ::testing::TestWithParam<ReadCase>
{
};

// Every reader's answer for the key of the case, the default when it finds none.
TEST_P(IniRead, EveryReaderReadsLikeWindowsProfileFiles)
{
    const ReadCase& c = GetParam();
    AppFolder dir;
    QByteArray bytes = Crlf(c.file);
    // The table spells a NUL as the text <NUL>; it becomes a real zero byte only here, after the C
    // string has been turned into a byte array that can hold one.
    bytes.replace("<NUL>", QByteArray(1, '\0'));
    dir.Write(QStringLiteral("g.dat"), bytes);
    const IniFile ini(dir.Path(QStringLiteral("g.dat")));
    const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
    const QString def = QStringLiteral("<default>");
    // A null expected value means that the key must read as absent, which is not the same as an
    // empty string: that one means the key is there with nothing after it.
    const QString expected = c.expected ? QString::fromUtf8(c.expected) : def;
    EXPECT_EQ(ini.ReadString(section, key, def), expected) << "ReadString";

    const IniSnapshot snapshot = ini.Snapshot();
    // A negative position means that no section has this name. The block below is then skipped and
    // entry and viewed keep the default, which is just what such a case expects.
    const int at = snapshot.IndexOf(section);
    std::vector<QString> many;
    QString entry = def, viewed = def;
    if (at >= 0) {
        EXPECT_EQ(snapshot.ReadString(at, IniKey(key), def), expected) << "ReadString by position";
        // Asked among other keys, before and after it, and twice.
        snapshot.ReadStrings(at,
                             std::vector<IniKey>{IniKey(QStringLiteral("Other")), IniKey(key),
                                                 IniKey("X"), IniKey(key.toUpper())},
                             many);
        // The same key was asked as given at position 1 and in capitals at position 3, so both
        // answers must come from one line, whatever the letter case and the order of asking.
        EXPECT_EQ(many[3], many[1]) << "a key asked twice";
        const QByteArray folded = IniKey(key).folded;
        // The loop runs on after a match, so if the key were listed twice the later value would
        // win and the comparison with the expected first value would show it.
        for (const auto& [k, value] : snapshot.ReadEntries(at))
            if (IniKey(k).folded == folded)
                entry = value;
        snapshot.ForEachEntry(at, [&](QByteArrayView k, QByteArrayView value) {
            if (IniKey(TextCodec::Decode(k.data(), k.size())).folded == folded) {
                // The variable still holds the default until the first match, so a second visit to
                // the same key fails here rather than quietly overwriting the value.
                EXPECT_EQ(viewed, def) << "a key is given once";
                viewed = TextCodec::Decode(value.data(), value.size());
            }
        });
    }
    // ReadStrings marks a missing key with a null string and a found but empty value with a string
    // that is not null, so isNull and not isEmpty decides on the default. The size check covers a
    // section that was not found, where the vector was never filled.
    EXPECT_EQ(many.size() > 1 && !many[1].isNull() ? many[1] : def, expected) << "ReadStrings";
    EXPECT_EQ(entry, expected) << "ReadEntries";
    EXPECT_EQ(viewed, expected) << "ForEachEntry";
}

// Makes one test for each row of the table; the row's name and index together form the test name,
// so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Dialect, IniRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return TestName(info.param.name, info.index); });

TEST(IniFile, ValuesLongerThanTheOldLimitReadWhole)
{
    AppFolder dir;
    const QString value(5000, QLatin1Char('x'));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("Address"), value);
    EXPECT_EQ(
        IniFile(ini.FileName()).ReadString(QStringLiteral("A"), QStringLiteral("Address"), {}),
        value);
}

TEST(IniFile, LfOnlyFilesRead)
{
    AppFolder dir;
    // The last line has no line end at all, so Bo must be taken up to the end of the file.
    dir.Write(QStringLiteral("g.dat"), "[A]\nName=Ann\n[B]\nName=Bo");
    const IniFile ini(dir.Path(QStringLiteral("g.dat")));
    EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("Name"), {}),
              QStringLiteral("Bo"));
}

TEST(IniFile, ListsEverySectionInFileOrderOnceWithoutEmptyNames)
{
    AppFolder dir;
    QByteArray text;
    for (int i = 0; i < 3000; ++i) // far past the old 16384-byte list
        text += "[Record number " + QByteArray::number(i) + "]\r\nName=x\r\n";
    // Three more headers but only one more name: the empty one is not listed, the second "record
    // number 5" is the same name in other case, and only Last is new. So 3000 + 1 = 3001 names are
    // expected.
    text += "[]\r\nName=empty\r\n[record NUMBER 5]\r\nName=dup\r\n[Last]\r\n";
    dir.Write(QStringLiteral("g.dat"), text);
    const QStringList names = IniFile(dir.Path(QStringLiteral("g.dat"))).ReadSections();
    ASSERT_EQ(names.size(), 3001);
    EXPECT_EQ(names.first(), QStringLiteral("Record number 0"));
    EXPECT_EQ(names[5], QStringLiteral("Record number 5"));
    EXPECT_EQ(names.last(), QStringLiteral("Last"));
}

// One name in other letter case is the same record; a character next to the letters ("@" and
// "`", "[" and "{") makes another. At every length, so every part of a name's word is held to it.
TEST(IniFile, NamesDifferingInLetterCaseAreOneSectionAndNoOtherCharacterIsFolded)
{
    AppFolder dir;
    // Sixteen characters that put letters beside their neighbours in the code table: "@" and "`"
    // lie 0x20 apart, as do "[" and "{", the same distance as between "A" and "a". A fold that
    // flips that bit without checking for a letter would merge them. The letters beyond ASCII take
    // more than one byte each in the file.
    const QString letters = QString::fromUtf8("aZ@`^~_{|}mÅøÉßĀ");
    QByteArray text;
    QStringList firsts, twins, others;
    for (int length = 1; length <= 24; ++length) {
        for (int shift = 0; shift < letters.size(); ++shift) {
            QString name;
            // Steps of 7 through 16 characters meet each one before any repeats, since 7 and 16
            // share no factor. Length 3 with shift 0 takes positions 0, 7 and 14, which gives
            // "a{ß". Changing the shift moves each character through the places of the name.
            for (int k = 0; k < length; ++k)
                name += letters[(k * 7 + shift) % letters.size()];
            // A copy in the other case stands later; one with a neighbour of a letter does not
            // fold to the first.
            QString twin;
            // Case is swapped one QChar at a time, so the twin keeps the length of the name. A
            // character without another case, such as "{", stays as it is: "a{ß" becomes "A{ß".
            for (const QChar c : name)
                twin += c.isUpper() ? c.toLower() : c.toUpper();
            QString other = name;
            other[length - 1] =
                other[length - 1] == QLatin1Char('@') ? QLatin1Char('`') : QLatin1Char('[');
            // Two names may lead to the same changed name, and the second is left out. At length
            // 1, "a" and "Z" both turn into "[", so only "a" is kept, while "@" turns into "`" and
            // is kept too.
            if (firsts.contains(name) || others.contains(other))
                continue;
            firsts << name;
            twins << twin;
            others << other;
        }
    }
    // All the first names stand before all the twins, so a lookup that folds case properly stops
    // at a section with the value first. The value twin could only come from a name taken as a
    // separate section.
    for (const QString& name : firsts)
        text += "[" + name.toUtf8() + "]\r\nName=first\r\n";
    for (const QString& name : twins)
        text += "[" + name.toUtf8() + "]\r\nName=twin\r\n";
    dir.Write(QStringLiteral("g.dat"), text);
    const IniFile file(dir.Path(QStringLiteral("g.dat")));
    QSet<QByteArray> folded;
    for (const QString& name : firsts)
        folded.insert(TextCodec::FoldCase(name));
    for (int i = 0; i < firsts.size(); ++i) {
        EXPECT_EQ(file.ReadString(twins[i], QStringLiteral("Name"), {}), QStringLiteral("first"))
            << twins[i].toStdString();
        // No section here has an empty value, so an empty answer means not found. The changed name
        // must be missing unless it folds to one of the names really written, which the set of
        // folded names decides.
        EXPECT_EQ(file.ReadString(others[i], QStringLiteral("Name"), {}).isEmpty(),
                  !folded.contains(TextCodec::FoldCase(others[i])))
            << others[i].toStdString();
    }
    // The twins must not be listed: each is a repeat of a name already met, and the listing keeps
    // the first spelling and the file order.
    const QStringList listed = file.ReadSections();
    EXPECT_EQ(listed, firsts);
}

// A large file is read in pieces and its sections found piece by piece: a header, a line end or
// a byte-order mark where one piece ends and the next begins reads as in one piece.
TEST(IniFile, AFileReadInPiecesReadsAsItsBytesInOne)
{
    AppFolder dir;
    // 256 KiB, or 262144 bytes, taken here as the size of one piece of the read. The headers are
    // placed around multiples of it, so the test only meets the joins while the two sizes agree.
    constexpr qsizetype kPiece = qsizetype(256) << 10;
    int files = 0;
    for (const QByteArray end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        for (const QByteArray start : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            // Eleven offsets around each join, so that the line end before the header, its opening
            // bracket and its first letters each come to lie on the join in turn.
            for (qsizetype shift = -5; shift <= 5; ++shift) {
                // A header starts `shift` bytes from each of the first two pieces' ends.
                QByteArray text = start;
                for (const qsizetype at : {kPiece + shift, 2 * kPiece + shift}) {
                    // The filler is sized so that the text is exactly `at` bytes long when the
                    // next header begins. With CRLF, no mark and shift 0, the head takes 16 bytes
                    // and the line end 2, so 262126 filler bytes bring the header to offset
                    // 262144. A byte-order mark is already part of text.size(), so it does not
                    // move the header.
                    const QByteArray head = "[Pad " + QByteArray::number(at) + "]" + end + "V=";
                    text +=
                        head + QByteArray(at - text.size() - head.size() - end.size(), 'x') + end;
                    text += "[Rec " + QByteArray::number(at) + "]" + end + "Name=at" + end;
                }
                text += "[Last]" + end + "Name=last";
                // Each case gets a file name of its own, so a parse kept for one case cannot
                // answer for the next.
                const QString path = dir.Path(QStringLiteral("g%1.dat").arg(++files));
                dir.Write(QFileInfo(path).fileName(), text);
                const IniSnapshot read = IniFile(path).Snapshot();
                // The single-pass parse of the same bytes is the yardstick. DifferenceFrom gives
                // an empty text when both agree, so a failure prints what differs.
                EXPECT_EQ(read.DifferenceFrom(IniSnapshot(Ini::Parse(FileSystem::Buffer(text)))),
                          QString())
                    << "line end " << end.toHex().toStdString() << ", shift " << shift;
                // Two filler sections, two Rec sections and Last.
                EXPECT_EQ(read.ReadSections().size(), 5);
                EXPECT_EQ(read.ReadString(QStringLiteral("Last"), QStringLiteral("Name"), {}),
                          QStringLiteral("last"));
            }
        }
    }
    // A UTF-16 file is told from its first piece and read whole.
    QString wide;
    for (int i = 0; i < 20000; ++i)
        wide += QStringLiteral("[R%1]\r\nName=Ærlig %1\r\n").arg(i);
    // The mark is the little-endian one, and the code units below are copied in the machine's own
    // order, so this holds on a little-endian machine.
    QByteArray utf16("\xFF\xFE");
    utf16 += QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    // Guards the test itself: were the text to shrink below two pieces, the read would no longer
    // pass a join and the checks would prove little.
    ASSERT_GT(utf16.size(), 2 * kPiece);
    dir.Write(QStringLiteral("wide.dat"), utf16);
    const IniFile file(dir.Path(QStringLiteral("wide.dat")));
    EXPECT_EQ(file.ReadSections().size(), 20000);
    EXPECT_EQ(file.ReadString(QStringLiteral("r19999"), QStringLiteral("Name"), {}),
              QString::fromUtf8("Ærlig 19999"));
}

// A large file is read and indexed in parts side by side, each part from a line start: with
// any number of parts it gives the very sections one pass over its bytes gives.
TEST(IniFile, ALargeFileReadInPartsIndexesAsOnePass)
{
    // Makes records with uneven lengths, so that cuts fall at varied places within them: values
    // run from 150 to 210 bytes. Every seventh header is indented with a blank and a tab, and each
    // name has a blank before its bracket, so name offsets must skip blanks and cannot be taken
    // from the header's start alone.
    const auto records = [](const QByteArray& end, int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += (i % 7 == 0 ? " \t[" : "[") + QByteArray("Record ") + QByteArray::number(i) +
                    " ]" + end + "Name=" + QByteArray(150 + i % 61, char('a' + i % 26)) + end;
        return text;
    };
    const QByteArray crlf = records("\r\n", 60000);
    ASSERT_GT(crlf.size(), qsizetype(9) << 20);
    // One line of 6 MB between records: the parts meant to start inside it have nothing.
    const QByteArray longLine = records("\n", 20000) + "[Long]\nV=" + QByteArray(6 << 20, 'v') +
                                "\n" + records("\n", 20000);
    // A section of 9 MB: the parts inside it find no header.
    QByteArray lines;
    // These lines hold no bracket at all, so a part that starts among them has to hand on an empty
    // list of sections and leave the body to the section begun in an earlier part.
    for (int i = 0; i < 60000; ++i)
        lines += "K" + QByteArray::number(i) + "=" + QByteArray(150, 'k') + "\r\n";
    const QByteArray longSection =
        records("\r\n", 100) + "[Big]\r\n" + lines + records("\r\n", 100);
    QString wide = QString::fromLatin1(records("\r\n", 30000));
    QByteArray utf16("\xFF\xFE");
    utf16 += QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    // Each text is written to disk and parsed with several part counts. The CR-only one offers no
    // line feed to cut at, and the UTF-16 one has a zero byte in each of its characters, so
    // neither can be cut like plain CRLF text.
    const std::pair<const char*, QByteArray> cases[] = {
        {"CRLF", crlf},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + crlf},
        {"a line longer than a part", longLine},
        {"a section longer than a part", longSection},
        {"the last section longer than a part", records("\r\n", 100) + "[Big]\r\n" + lines},
        {"CR alone ends the lines (no line feed to cut at)", records("\r", 60000)},
        {"UTF-16", utf16},
    };
    AppFolder dir;
    // The limit outlives this test, so its value is noted here and set again at the end; later
    // tests would otherwise run with the last number tried.
    const size_t before = Parallel::MaxThreads();
    for (const auto& [what, text] : cases) {
        dir.Write(QStringLiteral("g.dat"), text);
        const auto one = Ini::Parse(FileSystem::Buffer(text));
        for (const size_t parts : {2, 3, 4, 7}) {
            Parallel::MaxThreads() = parts;
            const auto handle = FileSystem::ReadHandle::Open(dir.Path(QStringLiteral("g.dat")));
            ASSERT_TRUE(handle);
            const auto inParts = Ini::ParseFile(*handle, {});
            ASSERT_EQ(inParts->sections.size(), one->sections.size()) << what << ", " << parts;
            // Two empty parses would also be equal, so the yardstick must have found a good number
            // of sections before the comparison counts.
            ASSERT_GT(one->sections.size(), 100u) << what;
            // The section fields compared below are offsets, and they mean the same place in both
            // parses only if the bytes they point into are the same.
            ASSERT_EQ(QByteArrayView(inParts->bytes.constData(), inParts->bytes.size()),
                      QByteArrayView(one->bytes.constData(), one->bytes.size()));
            for (size_t i = 0; i < one->sections.size(); ++i) {
                const auto& a = inParts->sections[i];
                const auto& b = one->sections[i];
                // Compares positions and hashes, not just names. A part counts from its own start,
                // so a wrong shift when the parts are joined shows here even where the names
                // happen to read alike.
                ASSERT_TRUE(a.headerBegin == b.headerBegin && a.bodyBegin == b.bodyBegin &&
                            a.end == b.end && a.nameOff == b.nameOff && a.nameLen == b.nameLen &&
                            a.hash == b.hash)
                    << what << ", " << parts << " parts, section " << i;
            }
        }
    }
    // A file that grows or shrinks between its opening and its read is refused, not half read.
    Parallel::MaxThreads() = 4;
    // One byte more, one byte less and half the size: the first two catch a check that is merely
    // close, the last leaves whole parts beyond the new end of the file.
    for (const qsizetype size : {crlf.size() + 1, crlf.size() - 1, crlf.size() / 2}) {
        dir.Write(QStringLiteral("g.dat"), crlf);
        // The order matters: the handle is opened on the full file, and only then is the file
        // rewritten under it. Opening after the rewrite would simply read a shorter or longer file
        // without any conflict.
        const auto handle = FileSystem::ReadHandle::Open(dir.Path(QStringLiteral("g.dat")));
        ASSERT_TRUE(handle);
        dir.Write(QStringLiteral("g.dat"), QByteArray(size, 'x'));
        EXPECT_THROW(Ini::ParseFile(*handle, {}), RolvikError) << size;
    }
    Parallel::MaxThreads() = before;
}

TEST(IniFile, MissingFileReadsEmptyAndNewFilesAreCreatedByWrites)
{
    AppFolder dir;
    IniFile ini(dir.Path(QStringLiteral("new.dat")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("Gen"), 2), 2);
    EXPECT_FALSE(dir.Exists(QStringLiteral("new.dat")));
    // Deleting from a file that does not exist is no error and has nothing to change, so it must
    // not leave an empty file behind. The first real write creates the file, with its section
    // header.
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("Gen"));
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_FALSE(dir.Exists(QStringLiteral("new.dat"))) << "nothing to change, nothing written";
    ini.WriteInteger(QStringLiteral("A"), QStringLiteral("Gen"), 1);
    EXPECT_EQ(dir.Read(QStringLiteral("new.dat")), QByteArray("[A]\r\nGen=1\r\n"));
}

// One integer as it stands after the "=" in the file, and what ReadInteger makes of it.
struct IntCase {
    const char* text;
    int expected; // with default -7
};

// Files the kernel offers that fail the way a damaged disk or a busy file does, in-process.
struct UnreadableCase {
    const char* what;
    const char* path; // empty: a folder in place of the file
};

TEST(IniFile, AFileThatCannotBeReadWholeIsAnErrorNeverAnEmptyGroup)
{
    AppFolder dir;
    QDir().mkpath(dir.Path(QStringLiteral("folder.dat")));
    // Reading the start of the first path fails, as no memory is mapped there, and the second
    // reports a size of 0 yet yields text. Together with the folder they cover a read error, a
    // size that does not match and a path that is no regular file.
    const UnreadableCase cases[] = {
        {"I/O error on read", "/proc/self/mem"},
        {"more bytes than its size", "/proc/self/status"},
        {"not a file", ""},
    };
    for (const UnreadableCase& c : cases) {
        const QString path =
            *c.path ? QString::fromLatin1(c.path) : dir.Path(QStringLiteral("folder.dat"));
        const IniFile ini(path);
        for (int attempt = 0; attempt < 2; ++attempt) { // a failure is never cached
            try {
                ini.ReadSections();
                ADD_FAILURE() << c.what << ": read as a file";
            } catch (const RolvikError& e) {
                // The message has to name the path, so that the user can tell which file is at
                // fault.
                EXPECT_TRUE(e.message().contains(path)) << c.what << ": " << e.what();
            }
        }
        // A batch reads its file when it is constructed, so the failure must come before any edit
        // can be built on an empty file and saved over the real one. The pointer is declared
        // outside the macro so that an object made against expectation is still deleted.
        IniFile::Batch* batch = nullptr;
        EXPECT_THROW(batch = new IniFile::Batch(ini), RolvikError) << c.what;
        delete batch;
    }
}

TEST(IniFile, ReadIntegerDecimalAndHex)
{
    // The whole text must be a number that fits, or the default -7 comes back. Hexadecimal is
    // taken as 32 bits, so 0xFFFFFFFF is -1, while 0x100000000 needs a 33rd bit and is refused.
    // Quotes are removed but the blanks inside them stay, so "5" in single quotes is 5 and a
    // quoted 12 with blanks around it is not a number. The smallest int is written as a
    // subtraction because 2147483648 is no int literal.
    const IntCase cases[] = {
        {"11", 11},
        {"-3", -3},
        {"+4", 4},
        {"0x0B", 11},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x100000000", -7},
        {"0x", -7},
        {"0xZZ", -7},
        {"abc", -7},
        {"", -7},
        {"12abc", -7},
        {"2147483647", 2147483647},
        {"2147483648", -7},
        {"-2147483648", -2147483647 - 1},
        {"1.5", -7},
        {"\" 12 \"", -7},
        {"'5'", 5},
        {"0x7FFFFFFF", 2147483647},
    };
    AppFolder dir;
    QByteArray text = "[A]\r\n";
    // Row i is stored under the key K followed by i, which is how the loop below finds it again.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "K" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\r\n";
    dir.Write(QStringLiteral("g.dat"), text);
    const IniFile ini(dir.Path(QStringLiteral("g.dat")));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("K%1").arg(i), -7),
                  cases[i].expected)
            << cases[i].text;
}

TEST(IniFile, WritesKeepSectionAndKeyOrderAndReplaceInPlace)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"),
              Crlf("; kept comment\n[Ann]\nGen=1\nname=Ann\n\n[Bob]\nName=Bob\n"));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    // Section and key are matched without regard to case, and the line keeps the spelling it has
    // in the file: the result is "name=Ann Lee" under [Ann], not a second key Name.
    ini.WriteString(QStringLiteral("ANN"), QStringLiteral("Name"), QStringLiteral("Ann Lee"));
    // A new key goes after the last entry of its section and before the blank line that parts it
    // from the next one, so the layout of a file edited by hand survives.
    ini.WriteString(QStringLiteral("Ann"), QStringLiteral("PN"), QStringLiteral("555"));
    ini.WriteString(QStringLiteral("Cy"), QStringLiteral("Name"), QStringLiteral("Cy"));
    ini.WriteInteger(QStringLiteral("bob"), QStringLiteral("Gen"), 0);
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")),
              Crlf("; kept comment\n[Ann]\nGen=1\nname=Ann "
                   "Lee\nPN=555\n\n[Bob]\nName=Bob\nGen=0\n[Cy]\nName=Cy\n"));
}

TEST(IniFile, DeleteKeyRemovesEveryLineOfTheKeyAndEraseEverySectionOfTheName)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"),
              Crlf("[A]\nHobby=1\nName=A\nhobby=2\n[B]\nName=B\n[a]\nName=A2\n"));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    // Both Hobby=1 and hobby=2 have to go. Removing just the first would bring the hidden second
    // line to light, and the read below would give 2 instead of the default.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("HOBBY"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("Hobby"), QStringLiteral("none")),
              QStringLiteral("none"));
    // The later [a] has the same name in other case. If it stayed, the erased record would come
    // back with the name A2.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), Crlf("[B]\nName=B\n"));
}

TEST(IniFile, FileWithoutFinalLineEndGetsOneBeforeANewSection)
{
    // What a crash leaves at the end of a file: no line end, a NUL, a lone CR. A new section
    // must start on a line of its own, and the parse kept in memory must be the file's.
    const struct {
        // The entries with a NUL give their length, since a byte array made from a bare C string
        // ends at the first NUL. "[A]", CRLF, "Name=A" and one NUL are 3 + 2 + 6 + 1 = 12 bytes;
        // with the added line end there are 14. A lone CR at the end is completed with a line feed
        // instead of getting a whole new CRLF.
        QByteArray file, after;
    } cases[] = {
        {"[A]\r\nName=A", "[A]\r\nName=A\r\n"},
        {QByteArray("[A]\r\nName=A\0", 12), QByteArray("[A]\r\nName=A\0\r\n", 14)},
        {QByteArray("[A]\r\nName=A\0\0\0", 14), QByteArray("[A]\r\nName=A\0\0\0\r\n", 16)},
        {"[A]\r\nName=A\r", "[A]\r\nName=A\r\n"},
        {"[A]\r", "[A]\r\n"},
        {"[A]", "[A]\r\n"},
    };
    for (const auto& c : cases) {
        for (const bool held : {false, true}) {
            AppFolder dir;
            dir.Write(QStringLiteral("g.dat"), c.file);
            IniFile ini(dir.Path(QStringLiteral("g.dat")));
            // A reader holding the old parse makes the save copy it instead of editing it.
            const IniSnapshot reader = held ? ini.Snapshot() : IniSnapshot();
            ini.WriteString(QStringLiteral("B"), QStringLiteral("Name"), QStringLiteral("B"));
            EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), c.after + "[B]\r\nName=B\r\n")
                << c.file.toPercentEncoding().constData();
            // This snapshot is taken before the cache is dropped, so it is the parse the save left
            // in memory; the one taken after must come from the disk. Swapping the two lines would
            // compare the file with itself.
            const IniSnapshot kept = ini.Snapshot();
            IniFile::DropCache();
            EXPECT_EQ(kept.DifferenceFrom(ini.Snapshot()), QString())
                << c.file.toPercentEncoding().constData() << (held ? " held" : "");
            EXPECT_EQ(kept.ReadSections(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
            EXPECT_EQ(kept.ReadString(QStringLiteral("B"), QStringLiteral("Name"), {}),
                      QStringLiteral("B"));
        }
    }
}

TEST(IniFile, RefusesWhatWouldBreakTheFile)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf("[A]\nName=A\n"));
    const QByteArray before = dir.Read(QStringLiteral("g.dat"));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    // Pairs of section and value, each with one thing wrong, written under the key Name. The long
    // value would add a section of its own if its line breaks were let through. 0xD83D and 0xDE00
    // are the two halves of a surrogate pair, and neither can be encoded as text alone.
    const std::pair<QString, QString> bad[] = {
        {QString(), QStringLiteral("ok")},              // empty section name
        {QStringLiteral("a]b"), QStringLiteral("ok")},  // would end the header early
        {QStringLiteral("a\nb"), QStringLiteral("ok")}, // line break in a name
        {QStringLiteral("A"), QStringLiteral("x\r\n[Evil]\r\nName=1")},
        {QStringLiteral("A"), QStringLiteral("Ann") + QChar(0) + QStringLiteral("Lee")}, // NUL
        {QStringLiteral("A"), QStringLiteral("199") + QChar(0xD83D)}, // half a character
        {QStringLiteral("A") + QChar(0xDE00), QStringLiteral("ok")},
    };
    for (const auto& [section, value] : bad)
        EXPECT_THROW(ini.WriteString(section, QStringLiteral("Name"), value), RolvikError);
    // A key with "=" in it could not be read back: the line "a=b=x" gives the key a with the value
    // "b=x".
    EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("a=b"), QStringLiteral("x")),
                 RolvikError);
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), before);
}

TEST(IniFile, FilesWithDoubledOrLoneCarriageReturnsCanBeSavedAgain)
{
    AppFolder dir;
    for (const QByteArray& file : {QByteArray("[A]\r\r\nName=Ann\r\r\n[B]\r\r\nName=Bob\r\r\n"),
                                   QByteArray("[A]\rName=Ann\r[B]\rName=Bob\r")}) {
        dir.Write(QStringLiteral("g.dat"), file);
        IniFile ini(dir.Path(QStringLiteral("g.dat")));
        const QString name = ini.ReadString(QStringLiteral("A"), QStringLiteral("Name"), {});
        // The value must come back without the stray CR. It is written again below, and a value
        // with a line break in it is refused, so a leftover CR would make such a file impossible
        // to save.
        ASSERT_EQ(name, QStringLiteral("Ann"));
        IniFile::Batch batch(ini);
        batch.WriteString(QStringLiteral("A"), QStringLiteral("Name"), name);
        batch.WriteString(QStringLiteral("A"), QStringLiteral("PN"), QStringLiteral("1"));
        EXPECT_NO_THROW(batch.Commit());
        // Forces the reads below to parse what is on disk, which now mixes the file's own line
        // ends with those of the added line.
        IniFile::DropCache();
        EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("PN"), {}),
                  QStringLiteral("1"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("Name"), {}),
                  QStringLiteral("Bob"));
    }
}

TEST(IniFile, Utf16FilesReadAndStayUtf16)
{
    AppFolder dir;
    // Builds the expected bytes by hand, with one mark in front and two bytes for each code unit,
    // so the test does not lean on the codec it is checking.
    auto utf16 = [](const QString& text) {
        QByteArray out("\xFF\xFE", 2);
        for (QChar c : text)
            out += QByteArray(reinterpret_cast<const char*>(&c), 2); // little-endian machine
        return out;
    };
    dir.Write(QStringLiteral("g.dat"), utf16(QStringLiteral("[Åse]\r\nName=Åse Ørn\r\n")));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("Åse")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("åse"), QStringLiteral("Name"), {}),
              QStringLiteral("Åse Ørn"));
    // The added line must be in UTF-16 as well. Single-byte text behind wide text would leave a
    // file in which neither encoding reads to the end.
    ini.WriteString(QStringLiteral("Åse"), QStringLiteral("PN"), QStringLiteral("1"));
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")),
              utf16(QStringLiteral("[Åse]\r\nName=Åse Ørn\r\nPN=1\r\n")));
}

TEST(IniFile, NamesAreWrittenWithoutTheBlanksAroundThem)
{
    AppFolder dir;
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    ini.WriteString(QStringLiteral("  Ann "), QStringLiteral(" Name\t"), QStringLiteral("x"));
    // Finds the entry written just before, which shows that the blanks were dropped on the way to
    // disk: with them kept, the file would hold a second section or a second key.
    ini.WriteString(QStringLiteral("Ann"), QStringLiteral("Name"), QStringLiteral("y"));
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), QByteArray("[Ann]\r\nName=y\r\n"));
}

TEST(IniFile, NonUtf8BytesSurviveAnEditOfAnotherSection)
{
    AppFolder dir;
    // The byte FC is "ü" in Windows-1252 and is not valid in UTF-8. An edit elsewhere has to copy
    // such bytes as they are, for decoding and encoding them again would change records the user
    // never touched.
    const QByteArray legacy = "[M\xFCller]\r\nName=J\xFCrgen\r\n";
    dir.Write(QStringLiteral("g.dat"), legacy);
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    EXPECT_EQ(ini.ReadSections(), QStringList{QString::fromUtf8("Müller")});
    ini.WriteString(QStringLiteral("Zoë"), QStringLiteral("Name"), QStringLiteral("Zoë"));
    // New text is written as UTF-8, so the file now holds both encodings. The read below shows
    // that the old record is still found, by its name in capitals too.
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), legacy + "[Zo\xC3\xAB]\r\nName=Zo\xC3\xAB\r\n");
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("MÜLLER"), QStringLiteral("Name"), {}),
              QString::fromUtf8("Jürgen"));
}

TEST(IniFile, BatchWritesOnceAndFollowsTheSameRules)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf("[A]\nName=A\nHobby=x\n"));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    IniFile::Batch batch(ini);
    batch.WriteInteger(QStringLiteral("A"), QStringLiteral("Gen"), 1);
    batch.DeleteKey(QStringLiteral("A"), QStringLiteral("Hobby"));
    // The edits take effect in the order given: the erase drops the old lines together with the
    // Gen just added, and the write after it starts the section afresh. So only Name=again is
    // left, without Gen or Hobby.
    batch.EraseSection(QStringLiteral("A"));
    batch.WriteString(QStringLiteral("A"), QStringLiteral("Name"), QStringLiteral("again"));
    batch.WriteString(QStringLiteral("B"), QStringLiteral("Name"), QStringLiteral("B"));
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), Crlf("[A]\nName=A\nHobby=x\n"))
        << "nothing before Commit";
    batch.Commit();
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), Crlf("[A]\nName=again\n[B]\nName=B\n"));
}

TEST(IniFile, ASectionWrittenWholeCanBeEditedInTheSameBatch)
{
    // A whole section is held as its text until a later edit of the same batch needs its lines.
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf("[A]\nName=A\n"));
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    IniFile::Batch batch(ini);
    // A null value still makes a line, "Tag=", so a caller that wants the key gone has to leave it
    // out of the list.
    batch.WriteSection(QStringLiteral("B"), {{QStringLiteral("Name"), QStringLiteral("b")},
                                             {QStringLiteral("PN"), QStringLiteral("1")},
                                             {QStringLiteral("Tag"), QString()}});
    batch.WriteSection(QStringLiteral("C"), {{QStringLiteral("Name"), QStringLiteral("c")}});
    // The first edit that needs single lines of B. It has to find PN in the text written whole
    // above, in spite of the other case, and change it in place rather than add a second key.
    batch.WriteString(QStringLiteral("b"), QStringLiteral("pn"), QStringLiteral("2"));
    batch.WriteString(QStringLiteral("B"), QStringLiteral("Mail"), QStringLiteral("m"));
    batch.DeleteKey(QStringLiteral("B"), QStringLiteral("Name"));
    // Writing an existing section whole takes it out of its old place and puts it at the end, so
    // A, once the only section, comes last in the result.
    batch.WriteSection(QStringLiteral("A"), {{QStringLiteral("Name"), QStringLiteral("a2")}});
    batch.Commit();
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")),
              Crlf("[B]\nPN=2\nTag=\nMail=m\n[C]\nName=c\n[A]\nName=a2\n"));
}

TEST(IniFile, ReadsSeeWritesOfOtherObjectsAndOutsideChanges)
{
    AppFolder dir;
    const QString path = dir.Path(QStringLiteral("g.dat"));
    // Made before the file exists and used throughout, so each right answer below shows that the
    // object holds no private, outdated copy.
    IniFile reader(path);
    IniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("Name"), QStringLiteral("one"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("A"), QStringLiteral("Name"), {}),
              QStringLiteral("one"));
    // Another program rewrites the file in place with the same size; its clock has moved on
    // (set here, so that the test does not depend on the file system's time resolution).
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    dir.Write(QStringLiteral("g.dat"), "[A]\r\nName=two\r\n");
    // Size and path stay the same, so the time of change is what tells the new content from the
    // old. It is set one second past the noted time, because two writes in quick succession could
    // carry the same stamp.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_EQ(reader.ReadString(QStringLiteral("A"), QStringLiteral("Name"), {}),
              QStringLiteral("two"));
}

TEST(IniFile, FailedWriteLeavesTheFileByteIdentical)
{
    // A file-size limit makes the write of the new content fail for root too (EFBIG).
    AppFolder dir;
    const QByteArray before = Crlf("[A]\nName=A\n");
    dir.Write(QStringLiteral("g.dat"), before);
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    struct rlimit old {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // return an error that the code under test can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The old file has 13 bytes, so the limit is 21: the old content would fit, the new one with
    // its 200 characters cannot. Only the soft limit is lowered, since a process without
    // privileges could not raise the hard one again.
    small.rlim_cur = rlim_t(before.size() + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept in a flag and checked after the limit and the signal handler are put
    // back, so that a failed check cannot leave the other tests under the small limit.
    bool threw = false;
    try {
        ini.WriteString(QStringLiteral("A"), QStringLiteral("Address"),
                        QString(200, QLatin1Char('x')));
    } catch (const RolvikError& e) {
        threw = e.message().contains(QStringLiteral("g.dat"));
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw) << "no error naming the file";
    EXPECT_EQ(dir.Read(QStringLiteral("g.dat")), before);
    EXPECT_EQ(dir.Tree(), QStringList{QStringLiteral("g.dat")}) << "the temporary file is removed";
    // The failed value must not live on in memory either; a kept parse that already held the edit
    // would show the user data that was never saved.
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("A"), QStringLiteral("Address"), QStringLiteral("none")),
        QStringLiteral("none"));
}

TEST(IniFile, WriteIntoMissingFolderFailsNamingTheFile)
{
    AppFolder dir;
    IniFile ini(dir.Path(QStringLiteral("nofolder/g.dat")));
    try {
        ini.WriteString(QStringLiteral("A"), QStringLiteral("Name"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("g.dat"))) << e.message().toStdString();
    }
    // Neither the missing folder nor a temporary file may be left behind by the attempt.
    EXPECT_TRUE(dir.Tree().isEmpty()) << dir.Tree().join(QLatin1Char(' ')).toStdString();
}

} // namespace

namespace
{

// Everything a reader can see of a file, section by section in file order.
QStringList Dump(const IniSnapshot& file)
{
    QStringList out = file.ReadSections();
    for (int i = 0; i < file.SectionCount(); ++i) {
        // The position found by name is part of the text, so a wrong index shows even when the
        // contents are right. A repeated section has its own number in front and that of the first
        // section of the name at the end.
        out << QStringLiteral("#%1 [%2] %3 found as #%4")
                   .arg(i)
                   .arg(file.SectionName(i))
                   .arg(file.IsListed(i))
                   .arg(file.IndexOf(file.SectionName(i)));
        for (const auto& [key, value] : file.ReadEntries(i))
            out << key + QLatin1Char('=') + value;
    }
    return out;
}

} // namespace

TEST(IniFile, WhatASaveLeavesInMemoryReadsLikeTheFileOnDisk)
{
    // A save keeps its result for the next read, built from the old parse without reading the
    // file again (in place when nobody else holds the old parse, else as a copy). Random batches
    // on an awkward file: after each, the kept parse must read exactly like a fresh parse of
    // the file written.
    AppFolder dir;
    const QString path = dir.Path(QStringLiteral("g.dat"));
    // Gathers what makes editing in place hard: text before the first header, an indented header,
    // all three kinds of line end, repeated names in the same and in other case, blanks and
    // quotes, a byte that is not UTF-8, and no line end at the end.
    dir.Write(QStringLiteral("g.dat"),
              "; preamble\r\nloose=1\r\n  [A]\r\nName=a\r\n\r\n[b]\nName=b\n[B]\r\nName=hidden\r"
              "[ C ]\r\nName=c\r\nx = \"q\"\r\n[Zo\xEB]\r\nName=legacy\r\n[A]\r\nName=dup");
    // A fixed seed gives the same edits on each run, so a failing round can be reached again.
    QRandomGenerator random(20261216);
    const QStringList names = {QStringLiteral("A"),      QStringLiteral("a"),
                               QStringLiteral("B"),      QStringLiteral("C"),
                               QStringLiteral("New"),    QStringLiteral("new"),
                               QString::fromUtf8("Zoë"), QStringLiteral("Last")};
    const QStringList keys = {QStringLiteral("Name"), QStringLiteral("PN"), QStringLiteral("x"),
                              QStringLiteral("Hobby")};
    auto pick = [&](const QStringList& from) { return from[int(random.bounded(from.size()))]; };
    IniFile ini(path);
    for (int round = 0; round < 200; ++round) {
        // Now and then a reader holds the parse the batch is built on.
        const IniSnapshot held = round % 3 == 0 ? ini.Snapshot() : IniSnapshot();
        IniFile::Batch batch(ini);
        // One to five edits, as the upper bound is exclusive. Several in one batch let a later
        // edit meet the result of an earlier one, such as a write to a section just erased.
        for (int op = int(random.bounded(1, 6)); op > 0; --op) {
            // Every seventh round may use values of up to 19999 characters, so the file grows and
            // shrinks by far more than a line and the offsets of all later sections have to move
            // with it. The length can also be 0.
            const QString value(int(random.bounded(round % 7 == 0 ? 20000 : 30)),
                                QLatin1Char(char('a' + random.bounded(26))));
            switch (random.bounded(5)) {
            case 0:
            case 1:
                batch.WriteString(pick(names), pick(keys), value);
                break;
            case 2:
                batch.DeleteKey(pick(names), pick(keys));
                break;
            case 3:
                batch.EraseSection(pick(names));
                break;
            default:
                batch.WriteSection(pick(names), {{QStringLiteral("Name"), value},
                                                 {QStringLiteral("PN"), QStringLiteral("1")}});
            }
        }
        batch.Commit();
        // Written out before the cache is dropped, while the snapshot is still the parse left by
        // the save. The check below stops at the first difference, because each round builds on
        // the file of the one before.
        const QStringList kept = Dump(ini.Snapshot());
        IniFile::DropCache();
        ASSERT_EQ(kept, Dump(ini.Snapshot())) << "round " << round;
    }
}

TEST(IniFile, SortedListingIsTheListingSorted)
{
    // Duplicates in other cases, names beyond ASCII (UTF-8 and Windows-1252), names that share
    // their first eight letters or are the start of another, an empty name.
    AppFolder dir;
    // 22 headers give 17 names: one is empty and four repeat an earlier name. "Émile" comes three
    // times, twice in UTF-8 and once in Windows-1252, and counts once, while "Straße" and
    // "STRASSE" stay two names. The literal is split before an "e" because the compiler would read
    // it as another digit of the hex escape.
    dir.Write(
        QStringLiteral("g.dat"),
        "[Bernadette Zed]\r\n[bernadette]\r\n[BERNADETTE ZED]\r\n[Bernadette Ze]\r\n[]\r\n"
        "[\xC3\x89mile]\r\n[\xC3\xA9MILE]\r\n[\xC9mile]\r\n[emile]\r\n[Zo\xC3\xAB]\r\n[ann]\r\n"
        "[Ann]\r\n[anna]\r\n[\xC3\x84rger]\r\n[arger]\r\n[Stra\xC3\x9F"
        "e]\r\n[STRASSE]\r\n"
        "[ 12 ]\r\n[1]\r\n[~]\r\n[a_b]\r\n[a[b]\r\n");
    const IniSnapshot file = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    QStringList expected = file.ReadSections();
    SortNames(expected);
    EXPECT_EQ(file.ReadSectionsSorted(), expected);
    EXPECT_EQ(expected.size(), 17);
}

TEST(IniFile, ALargeGroupSortedInPartsIsSortedAsOne)
{
    // Enough sections to be keyed in parts side by side: names met again in another case in
    // other parts (the first in file order is the one kept), names beyond ASCII, long names
    // that agree past the keys' first sixteen bytes, and empty names.
    QRandomGenerator random(11);
    const QStringList stems = {QStringLiteral("ann"), QStringLiteral("\u00C9mile"),
                               QStringLiteral("Zo\u00EB"), QStringLiteral("strasse"),
                               QStringLiteral("a long name that agrees for a while ")};
    QByteArray text;
    for (int i = 0; i < 40000; ++i) {
        // 5 stems with 15000 numbers allow 75000 names, so 40000 draws repeat many of them, about
        // half in capitals, and the repeats lie far enough apart to fall into different parts.
        QString name =
            stems[random.bounded(int(stems.size()))] + QString::number(random.bounded(15000));
        if (random.bounded(2) == 0)
            name = name.toUpper();
        if (i % 997 == 0)
            name.clear();
        text += "[" + name.toUtf8() + "]\r\nName=" + QByteArray::number(i) + "\r\n";
    }
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), text);
    const IniSnapshot file = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    QStringList expected = file.ReadSections();
    SortNames(expected);
    // Makes sure that enough different names remain for the sort to be worth splitting up.
    ASSERT_GT(expected.size(), 20000);
    // The limit is read and replaced in one step, and it is restored before the results are
    // compared. The same snapshot is sorted with four threads and with one, so the thread count is
    // all that differs.
    const size_t before = Parallel::MaxThreads().exchange(4);
    const QStringList inParts = file.ReadSectionsSorted();
    Parallel::MaxThreads() = 1;
    const QStringList inOne = file.ReadSectionsSorted();
    Parallel::MaxThreads() = before;
    EXPECT_EQ(inParts, expected);
    EXPECT_EQ(inOne, expected);
}

TEST(IniFile, EveryEntryOnceWithTheFirstValueOfEachKey)
{
    // 70 keys (more than the reader tracks at once before it spills), a key repeated in another
    // case, keys beyond ASCII repeated in another case, a line without "=", a comment.
    QByteArray file = "[A]\r\n";
    std::vector<std::pair<QString, QString>> expected;
    for (int i = 0; i < 70; ++i) {
        file += "K" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        expected.emplace_back(QStringLiteral("K%1").arg(i), QString::number(i));
    }
    // Most of these lines must add nothing: k5 and K69 are already there, the second "Ärger"
    // differs in case only, and the line without "=" and the comment are no entries. "Ära" is
    // written first in Windows-1252 and then in UTF-8, and the first value holds across the two
    // encodings.
    file += "k5=again\r\nK69 = again\r\n\xC3\x84rger=first\r\n\xC3\xA4RGER=second\r\nnothing\r\n"
            ";K70=comment\r\n\xC4ra=cp1252\r\n\xC3\xA4ra=same key\r\n";
    // A NUL cuts the key; lines ended by LF alone and by CR alone.
    file += QByteArray("cut\0here = v\0w\nlf = 1\rcr=2\r\nlast=\"x\"\r\n", 38);
    expected.emplace_back(QString::fromUtf8("Ärger"), QStringLiteral("first"));
    expected.emplace_back(QString::fromUtf8("Ära"), QStringLiteral("cp1252"));
    expected.emplace_back(QStringLiteral("cut"), QStringLiteral("v"));
    expected.emplace_back(QStringLiteral("lf"), QStringLiteral("1"));
    expected.emplace_back(QStringLiteral("cr"), QStringLiteral("2"));
    expected.emplace_back(QStringLiteral("last"), QStringLiteral("x"));
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), file);
    const IniSnapshot snapshot = IniFile(dir.Path(QStringLiteral("g.dat"))).Snapshot();
    EXPECT_EQ(snapshot.ReadEntries(0), expected);
    int visited = 0;
    snapshot.ForEachEntry(0, [&](QByteArrayView key, QByteArrayView value) {
        ++visited;
        if (key == "last") {
            EXPECT_EQ(value, "x") << "quotes are removed";
        }
    });
    // The 70 numbered keys and the six added to the expected list, each visited once.
    EXPECT_EQ(visited, 76);
}

namespace
{

// Kept outside the test because Qt takes a plain function as message handler, which cannot carry
// any state of its own.
QStringList logged;
void Collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Keeps the program's own categories only, so a message from Qt itself cannot upset the counts
    // below.
    if (QLatin1String(context.category).startsWith(QLatin1String("rolvik.")))
        logged << message;
}

// A failure the program survives says so in the log, once the switch the README names is on,
// and only then.
TEST(Log, AFailureSurvivedIsLoggedWhenTheSwitchIsOn)
{
    AppFolder dir;
    QDir().mkpath(dir.Path(QStringLiteral("MyID/G.dat"))); // a folder where a group file goes
    const QtMessageHandler before = qInstallMessageHandler(Collect);
    logged.clear();
    // The folder cannot be read as a file, yet DeleteKey has to return without throwing. With the
    // switch off the failure leaves no trace in the log.
    IniFile(dir.Path(QStringLiteral("MyID/G.dat")))
        .DeleteKey(QStringLiteral("Ann"), QStringLiteral("PN"));
    EXPECT_TRUE(logged.isEmpty()) << "logged with the switch off";
    QLoggingCategory::setFilterRules(QStringLiteral("rolvik.*.debug=true"));
    IniFile(dir.Path(QStringLiteral("MyID/G.dat")))
        .DeleteKey(QStringLiteral("Ann"), QStringLiteral("PN"));
    // The rules and the handler are put back before the checks, since a failed ASSERT leaves the
    // test at once and would keep both in force for the tests that follow.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);
    // Exactly one message for one failure; the check also makes the access to the first entry
    // below valid.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("G.dat"))) << logged[0].toStdString();
}

} // namespace
