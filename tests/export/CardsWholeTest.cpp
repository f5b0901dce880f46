// A contact keeps all its card holds: cards as phones and programs write them come back out
// property by property, and an edit here changes only the property it is about. An
// independent reader (tests/scripts/card_lines.py) compares the files.
#include "support/Fixtures.h"

#include "book/DataPaths.h"
#include "book/Records.h"
#include "core/IniFile.h"
#include "core/SaveFile.h"
#include "interchange/Interchange.h"
#include "interchange/VCard.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// The slash at the end is needed, because Source() appends a bare file name to this.
// ROLVIK_SOURCE_DIR has to expand to a string literal, since it is joined with the literal that
// follows it.
const QString kCards = QStringLiteral(ROLVIK_SOURCE_DIR "/tests/export/cards/");

// status is the script's exit code, with 0 taken as "no difference". Each of lines starts with "-"
// for a property of the first file or "+" for one of the second, followed by the property itself.
struct Diff {
    int status = 0;
    QStringList lines;
};

// The lines in which the files differ; a card that had no UID gets one, which is no
// difference.
Diff Compare(const QString& before, const QString& after)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ROLVIK_SOURCE_DIR "/tests/scripts/card_lines.py"), before, after});
    // The exit code and the output are whole only once the process has ended, so the wait stands
    // before both are read.
    EXPECT_TRUE(p.waitForFinished(30000));
    Diff diff{
        p.exitCode(),
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
    QFile source(before);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    // removeIf gives the number of lines it took out, so status is cleared only when a "+UID:"
    // line was there and nothing else remains. A source that has a UID skips the removal, and a
    // changed UID then counts as a difference. The "\n" in the search keeps a property whose name
    // merely ends in UID from passing for one.
    if (!source.readAll().contains("\nUID:") && diff.lines.removeIf([](const QString& l) {
            return l.startsWith(QLatin1String("+UID:"));
        }) &&
        diff.lines.isEmpty())
        diff.status = 0;
    return diff;
}

// Each parameter is the name of a card file in kCards. dir has to stand before paths, which is
// built from it, and each test imports into a new, empty folder.
class CardsWhole : public ::testing::TestWithParam<const char*>
{
  protected:
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    const QString group = QStringLiteral("Phone");

    QString Source() const { return kCards + QLatin1String(GetParam()); }
    // The export uses the version of the source, so that renamed or left-out properties of another
    // version do not show as differences. Whatever does not say 4.0 is exported as 3.0.
    VCard::Version VersionOfSource() const
    {
        QFile f(Source());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().contains("VERSION:4.0") ? VCard::Version::V4 : VCard::Version::V3;
    }
    QString Export(const char* name) const
    {
        const QString out = dir.Path(QLatin1String(name));
        SaveFile file(out);
        Interchange::WriteVCardOfGroups(paths, {group}, VersionOfSource(), file);
        // Compare reads the file by its path, so the commit has to come before the path is handed
        // out.
        file.Commit();
        return out;
    }
    QString OnlyRecord() const
    {
        const QStringList sections = IniFile(paths.GroupFile(group)).ReadSections();
        EXPECT_EQ(sections.size(), 1);
        // value(0) gives an empty name when there is no section, so a failed import ends in failed
        // expectations and not in a crash.
        return sections.value(0);
    }
};

TEST_P(CardsWhole, ComesBackPropertyByProperty)
{
    const auto report = Interchange::ImportVCard(paths, Source(), group);
    EXPECT_TRUE(report.unplaced.isEmpty()) << report.Text().toStdString();
    const Diff diff = Compare(Source(), Export("out.vcf"));
    EXPECT_EQ(diff.status, 0) << diff.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_P(CardsWhole, AnEditChangesOnlyItsProperty)
{
    Interchange::ImportVCard(paths, Source(), group);
    const QString name = OnlyRecord();
    // The whole record is read and saved again with one field changed, so the card lines kept with
    // it go along.
    ContactRecord r = ReadRecord(IniFile(paths.GroupFile(group)).Snapshot(), name);
    const QString before = r.Text(Field::HPN);
    // An empty number would make the endsWith check below true for any line that ends in a colon,
    // and the chop would remove nothing.
    ASSERT_FALSE(before.isEmpty());
    r.SetText(Field::HPN, QStringLiteral("+47 999 99 999"));
    Records::Save(paths, {group, name, name, r, {}, {}});
    const Diff diff = Compare(Source(), Export("edited.vcf"));
    ASSERT_EQ(diff.lines.size(), 2) << diff.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(diff.lines[0].startsWith(QLatin1String("-TEL")) &&
                diff.lines[0].endsWith(QLatin1Char(':') + before))
        << diff.lines[0].toStdString();
    // The same property, group and parameters, with the new number.
    QString expected = diff.lines[0].mid(1);
    // For example "-TEL;TYPE=cell:+47 1" loses its sign and then its number, which leaves
    // "TEL;TYPE=cell:" to put the new number after.
    expected.chop(before.size());
    EXPECT_EQ(diff.lines[1], QLatin1Char('+') + expected + QStringLiteral("+47 999 99 999"));
}

INSTANTIATE_TEST_SUITE_P(Cards, CardsWhole,
                         ::testing::Values("android.vcf", "apple.vcf", "google.vcf",
                                           "evolution.vcf", "thunderbird.vcf", "khard.vcf"),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores, so
                             // "android.vcf" becomes "android". Two files that differ only in what
                             // follows the first dot would clash.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace

namespace
{

// A card written in the other version: what has another name there is renamed, and what that
// version has no room for is left out and named; the rest goes out as it came.
TEST(CardsWholeVersions, TheOtherVersionRenamesWhatItMustAndNamesWhatItCannotHold)
{
    // present and absent are looked for as plain substrings. That is why "\nANNIVERSARY" has its
    // line break: without it "X-ANNIVERSARY" would match as well. The absent text of the last case
    // is a version line directly followed by another, as a kept VERSION would give.
    const struct {
        const char* card;
        VCard::Version to;
        const char* present; // a line the export holds
        const char* absent;  // one it does not
        QStringList leftOut;
    } cases[] = {
        {"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Liv\r\nKIND:individual\r\nANNIVERSARY:20100515\r\n"
         "NOTE:choir\r\nEND:VCARD\r\n",
         VCard::Version::V3,
         "X-ANNIVERSARY:20100515",
         "KIND:",
         {"Liv: KIND:individual"}},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nX-ANNIVERSARY:2012-06-16\r\n"
         "LABEL;TYPE=WORK:Kaigaten 1\r\nNOTE:sails\r\nEND:VCARD\r\n",
         VCard::Version::V4,
         "\nANNIVERSARY:2012-06-16",
         "LABEL",
         {"Ann: LABEL;TYPE=WORK:Kaigaten 1"}},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nX-ANNIVERSARY:2001-09-01\r\nNOTE:x\r\nEND:"
         "VCARD\r\n",
         VCard::Version::V3,
         "X-ANNIVERSARY:2001-09-01",
         "VERSION:3.0\r\nVERSION",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        AppFolder dir;
        const DataPaths paths(dir.AppDir());
        dir.Write(QStringLiteral("in.vcf"), c.card);
        Interchange::ImportVCard(paths, dir.Path(QStringLiteral("in.vcf")), QStringLiteral("G"));
        QStringList leftOut;
        const QString out = dir.Path(QStringLiteral("out.vcf"));
        {
            // The inner scope ends the SaveFile before the written file is read back.
            SaveFile file(out);
            Interchange::WriteVCardOfGroups(paths, {QStringLiteral("G")}, c.to, file, &leftOut);
            file.Commit();
        }
        const QByteArray written = dir.Read(QStringLiteral("out.vcf"));
        EXPECT_TRUE(written.contains(c.present)) << written.toStdString();
        EXPECT_FALSE(written.contains(c.absent)) << written.toStdString();
        EXPECT_EQ(written.count("VERSION:"), 1);
        EXPECT_EQ(leftOut, c.leftOut);
    }
}

} // namespace
