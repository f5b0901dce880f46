// The program's terminal commands, run as processes on a temporary data folder (the program
// copied beside it): what a mail program's query prints (read by NeoMutt itself), the listing,
// the vCard export and import (which Undo in the window takes back), and the errors.
#include "support/Window.h"

#include "interchange/Interchange.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace
{

const char* const kFamily =
    "[Anna M\xC3\xBCller]\nName=Anna M\xC3\xBCller\nPN=+47 900 00 001\nMail=anna@example.org\n"
    "Card1=EMAIL;TYPE=work:anna.m@work.example\nCard2=NOTE:met at the fjord\n"
    "[Per Berg]\nName=Per Berg\nHPN=22 00 00 02\nMail=per@example.org\n"
    "[Kim]\nName=Kim\nPN=400 00 003\n";
const char* const kWork = "[Berit Lund]\nName=Berit Lund\nCompany=Bergen Bank\n"
                          "Mail=berit@bank.example\n";

struct Outcome {
    int status = -1;
    QString out, err;
};

struct Terminal : ::testing::Test {
    WindowFixture w;
    QString program = w.dir.Path(QStringLiteral("rolvik"));

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(ROLVIK_PROGRAM), program));
        w.dir.Write(QStringLiteral("MyID/Family.dat"), Crlf(kFamily));
        w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf(kWork));
    }
    Outcome Rolvik(const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY")); // no window may open, nor need a display
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), w.dir.Path(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(program, args);
        Outcome run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

TEST_F(Terminal, QueryPrintsEveryAddressOfEveryContactTheSearchFinds)
{
    const struct {
        const char* typed;
        QStringList lines; // after the first
    } cases[] = {
        // Accents and case ignored; every address of the contact, its card's too.
        {"MULLER",
         {"anna@example.org\tAnna Müller\tFamily", "anna.m@work.example\tAnna Müller\tFamily"}},
        // Every group, and every field (a company); best matches first.
        {"berg", {"per@example.org\tPer Berg\tFamily", "berit@bank.example\tBerit Lund\tWork"}},
        // Several words, each anywhere in the record; a card line counts.
        {"anna fjord",
         {"anna@example.org\tAnna Müller\tFamily", "anna.m@work.example\tAnna Müller\tFamily"}},
        // A phone number's digits alone.
        {"2200", {"per@example.org\tPer Berg\tFamily"}},
    };
    for (const auto& c : cases) {
        const Outcome run = Rolvik({QStringLiteral("--query"), QString::fromUtf8(c.typed)});
        QStringList lines = run.out.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.takeLast(), QString()) << c.typed << ": every line ends";
        ASSERT_FALSE(lines.isEmpty()) << c.typed;
        EXPECT_EQ(lines.takeFirst(), QStringLiteral("Rolvik: %1 %2 for \"%3\"")
                                         .arg(c.lines.size())
                                         .arg(c.lines.size() == 1 ? "address" : "addresses")
                                         .arg(QString::fromUtf8(c.typed)))
            << c.typed;
        EXPECT_EQ(lines, c.lines) << c.typed;
        EXPECT_EQ(run.status, 0) << c.typed;
        EXPECT_EQ(run.err, QString()) << c.typed;
    }
    // Nothing found, or found without an address: exit status 1, the first line says so.
    for (const char* typed : {"kim", "nobody"}) {
        const Outcome run = Rolvik({QStringLiteral("--query"), QLatin1String(typed)});
        EXPECT_EQ(run.status, 1) << typed;
        EXPECT_EQ(run.out, QStringLiteral("Rolvik: no contact with an e-mail address matches "
                                          "\"%1\"\n")
                               .arg(QLatin1String(typed)));
    }
}

// aerc's address-book-cmd reads every line as a completion: tab-separated, the address first,
// the name second, more fields ignored, and no line about the search.
TEST_F(Terminal, QueryWithoutItsFirstLineIsWhatAercReads)
{
    const Outcome run = Rolvik(
        {QStringLiteral("--query"), QStringLiteral("--no-first-line"), QStringLiteral("anna")});
    EXPECT_EQ(run.status, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(fields[0].contains(QLatin1Char('@')) && !fields[0].contains(QLatin1Char(' ')));
        EXPECT_EQ(fields[1], QStringLiteral("Anna Müller"));
    }
}

// A value can never break a line of the output: a tab in a name is a blank.
TEST_F(Terminal, QueryKeepsEachContactOnItsLine)
{
    w.dir.Write(QStringLiteral("MyID/Odd.dat"),
                Crlf("[Tab\tName]\nName=Tab\tName\nMail=tab@example.org\n"));
    const Outcome run = Rolvik({QStringLiteral("--query"), QStringLiteral("tab")});
    EXPECT_EQ(run.out, QStringLiteral("Rolvik: 1 address for \"tab\"\n"
                                      "tab@example.org\tTab Name\tOdd\n"));
}

// NeoMutt itself, with query_command set to the query, completes an address at its To: prompt.
TEST_F(Terminal, NeoMuttCompletesAnAddressThroughTheQuery)
{
    if (QStandardPaths::findExecutable(QStringLiteral("neomutt")).isEmpty())
        GTEST_SKIP() << "neomutt is not installed (scripts/setup installs it)";
    QProcess neomutt;
    neomutt.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(ROLVIK_SOURCE_DIR "/tests/scripts/neomutt_complete.py"), program,
                   QStringLiteral("per berg")});
    ASSERT_TRUE(neomutt.waitForFinished(90000));
    const QString prompt = QString::fromUtf8(neomutt.readAllStandardOutput()).trimmed();
    EXPECT_EQ(neomutt.exitCode(), 0) << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("Per Berg <per@example.org>")))
        << prompt.toStdString();
}

TEST_F(Terminal, ListPrintsNamePhoneAndMailInTheWindowsOrder)
{
    const Outcome run = Rolvik({QStringLiteral("--list"), QStringLiteral("Family")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, QStringLiteral("Anna Müller\t+47 900 00 001\tanna@example.org\n"
                                      "Kim\t400 00 003\t\n"
                                      "Per Berg\t22 00 00 02\tper@example.org\n"));
}

TEST_F(Terminal, ExportWritesWhatTheWindowsExportWrites)
{
    const QString file = w.dir.Path(QStringLiteral("out/family.vcf"));
    QDir().mkpath(w.dir.Path(QStringLiteral("out")));
    const Outcome run = Rolvik({QStringLiteral("--export-vcard"), QStringLiteral("Family"), file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("Exported 3 records from \"Family\"\n"));
    const DataPaths paths(w.dir.AppDir());
    EXPECT_EQ(w.dir.Read(QStringLiteral("out/family.vcf")),
              Interchange::VCardOfGroups(paths, {QStringLiteral("Family")}));
    // "-": standard output.
    EXPECT_EQ(
        Rolvik({QStringLiteral("--export-vcard"), QStringLiteral("Family"), QStringLiteral("-")})
            .out.toUtf8(),
        Interchange::VCardOfGroups(paths, {QStringLiteral("Family")}));
}

// An import from the terminal goes into the group's history as the window's does: Undo in the
// window brings the group back byte for byte.
TEST_F(Terminal, ImportIsUndoneInTheWindow)
{
    w.dir.Write(QStringLiteral("in.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ola Nord\r\n"
                                          "EMAIL:ola@example.org\r\nEND:VCARD\r\n"
                                          "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kim\r\nEND:VCARD\r\n");
    const QByteArray before = w.dir.Read(QStringLiteral("MyID/Family.dat"));
    const Outcome run = Rolvik({QStringLiteral("--import-vcard"),
                                w.dir.Path(QStringLiteral("in.vcf")), QStringLiteral("Family")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.startsWith(QStringLiteral("2 cards read into the group \"Family\": 2 records.\n")))
        << run.out.toStdString();
    EXPECT_EQ(Rolvik({QStringLiteral("--query"), QStringLiteral("--no-first-line"),
                      QStringLiteral("ola")})
                  .out,
              QStringLiteral("ola@example.org\tOla Nord\tFamily\n"));
    // Into a group that did not exist: it is made.
    EXPECT_EQ(Rolvik({QStringLiteral("--import-vcard"), w.dir.Path(QStringLiteral("in.vcf")),
                      QStringLiteral("New")})
                  .status,
              0);
    EXPECT_TRUE(w.dir.Exists(QStringLiteral("MyID/New.dat")));

    w.Start();
    ASSERT_TRUE(w.M().SelectGroup(QStringLiteral("Family")));
    w.M().cmbCategoryChange();
    EXPECT_EQ(w.Records(), (QStringList{QStringLiteral("Anna Müller"), QStringLiteral("Kim"),
                                        QStringLiteral("Kim (2)"), QStringLiteral("Ola Nord"),
                                        QStringLiteral("Per Berg")}));
    w.Click("btnUndo");
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Family.dat")), before);
}

TEST_F(Terminal, ErrorsGoToStandardErrorWithAFailingStatus)
{
    const struct {
        QStringList args;
        int status;
        const char* said; // the start of the first line on standard error
    } cases[] = {
        {{"--list", "Nobody"}, 1, "rolvik: there is no group \"Nobody\""},
        {{"--list"}, 2, "rolvik: --list needs one group"},
        {{"--query"}, 2, "rolvik: --query needs the text to look for"},
        {{"--export-vcard", "Nobody", "x.vcf"}, 1, "rolvik: there is no group \"Nobody\""},
        {{"--export-vcard", "Family", "/nonexistent/folder/x.vcf"}, 1, "rolvik: "},
        {{"--import-vcard", "/nonexistent.vcf", "Family"},
         1,
         "rolvik: there is no file \"/nonexistent.vcf\""},
        {{"--import-vcard", "in.vcf", "a/b"}, 1, "rolvik: \"a/b\" cannot be a group"},
    };
    w.dir.Write(QStringLiteral("in.vcf"), "not a vcard\r\n");
    const QByteArray family = w.dir.Read(QStringLiteral("MyID/Family.dat"));
    for (const auto& c : cases) {
        QStringList args = c.args;
        if (args.size() > 1 && args[1] == QLatin1String("in.vcf"))
            args[1] = w.dir.Path(QStringLiteral("in.vcf"));
        const Outcome run = Rolvik(args);
        EXPECT_EQ(run.status, c.status) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.said)))
            << args.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, QString()) << args.join(' ').toStdString();
    }
    // Not a vCard: refused, and the group is as it was.
    const Outcome bad = Rolvik({QStringLiteral("--import-vcard"),
                                w.dir.Path(QStringLiteral("in.vcf")), QStringLiteral("Family")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("rolvik: "))) << bad.err.toStdString();
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Family.dat")), family);
}

TEST_F(Terminal, HelpNamesEveryCommand)
{
    const Outcome run = Rolvik({QStringLiteral("--help")});
    EXPECT_EQ(run.status, 0);
    for (const char* command : {"--query TEXT", "--no-first-line", "--list GROUP",
                                "--export-vcard GROUP FILE", "--import-vcard FILE GROUP", "--help"})
        EXPECT_TRUE(run.out.contains(QLatin1String(command))) << command;
}

} // namespace
