/*
 * Runs the program's terminal commands and turns their outcome into an exit status. RunCommandLine
 * decides whether the arguments ask for a command at all, finds the data folder and hands over to
 * one function per command. Results go to standard output through Out, while problems and remarks
 * go to standard error through Fail, so that another program can read the output alone. The status
 * is 0 for success, 1 for a failure or an empty search, and 2 for wrong arguments.
 */
#include "app/CommandLine.h"

#include "app/Application.h"
#include "book/DataPaths.h"
#include "book/Listing.h"
#include "book/Record.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/SaveFile.h"
#include "interchange/Interchange.h"
#include "search/BookIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace
{

// Printed to standard output when asked for, and to standard error by Usage after a mistake.
const char* const kUsage =
    "Usage: rolvik [COMMAND]\n"
    "\n"
    "With no command, the window opens. The commands work on the same contacts, with no\n"
    "window:\n"
    "\n"
    "  --query TEXT                 the contacts the search finds for TEXT that have an e-mail\n"
    "                               address: a line about the search, then one line per address,\n"
    "                               ADDRESS<TAB>NAME<TAB>GROUP (NeoMutt's query_command);\n"
    "                               exit status 1 when none is found\n"
    "  --query --no-first-line TEXT the same without the first line (aerc's address-book-cmd)\n"
    "  --list GROUP                 the group's records: NAME<TAB>PHONE<TAB>E-MAIL\n"
    "  --export-vcard GROUP FILE    writes the group as a vCard 4.0 file (FILE - is standard\n"
    "                               output)\n"
    "  --import-vcard FILE GROUP    reads a vCard file into the group (made when missing); Undo\n"
    "                               in the window takes it back\n"
    "  --help                       this text\n";

void Out(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Returns the status it was given, so a caller can print and leave in one statement; a caller that
// goes on just ignores it.
int Fail(const QString& message, int status = 1)
{
    const QByteArray bytes = (QStringLiteral("rolvik: ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return status;
}

int Usage(const QString& problem)
{
    Fail(problem, 2);
    std::fputs(kUsage, stderr);
    return 2;
}

// A value on one line of tab-separated output: no tab or line break of its own.
QString Cell(QString text)
{
    // Each control character becomes one space, so a tab between two words leaves them apart, and
    // trimmed() then drops those at the ends.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text.trimmed();
}

// The group's file, when the group exists.
std::optional<QString> ExistingGroup(const DataPaths& paths, const QString& group)
{
    // The name is checked before a path is built from it, so an invalid name does not reach the
    // file system.
    if (!DataPaths::IsValidGroupName(group))
        return std::nullopt;
    const QString file = paths.GroupFile(group);
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    return file;
}

// Looks the text up in every group's index and prints one line per address: a contact with two
// addresses gives two lines, one without an address gives none.
int Query(const DataPaths& paths, const QString& typed, bool firstLine)
{
    const SearchText::Query query(typed);
    Search::BookIndex index(paths);
    index.UseStoredIndexes(true);
    index.Refresh();
    // The limit is the number of records, so no hit is cut off; max keeps it at 1 or more in an
    // empty book. An empty query is not searched and ends as one that found nothing.
    const Search::Results found =
        query.IsEmpty() ? Search::Results{} : index.Find(query, std::max(1, index.RecordCount()));
    // A group that could not be read is only reported; the hits from the others are still printed
    // and alone decide the status.
    for (const QString& problem : found.unreadable)
        Fail(QStringLiteral("not searched: %1").arg(problem));
    QStringList lines;
    for (const Search::Hit& hit : found.hits)
        for (const QString& address : index.MailAddresses(hit))
            lines << QStringLiteral("%1\t%2\t%3\n")
                         .arg(Cell(address), Cell(hit.record), Cell(hit.group));
    // This line carries the number of addresses, which is why the lines are gathered before any is
    // printed. The typed text is filled in last, so a place marker typed in it stays as it is.
    if (firstLine)
        Out(lines.isEmpty() ? QStringLiteral("Rolvik: no contact with an e-mail address matches "
                                             "\"%1\"\n")
                                  .arg(Cell(typed))
                            : QStringLiteral("Rolvik: %1 %2 for \"%3\"\n")
                                  .arg(lines.size())
                                  .arg(lines.size() == 1 ? QStringLiteral("address")
                                                         : QStringLiteral("addresses"))
                                  .arg(Cell(typed)));
    for (const QString& line : lines)
        Out(line);
    return lines.isEmpty() ? 1 : 0;
}

int List(const DataPaths& paths, const QString& group)
{
    const std::optional<QString> file = ExistingGroup(paths, group);
    if (!file)
        return Fail(QStringLiteral("there is no group \"%1\"").arg(group));
    // Names and records come from the same snapshot, so a change on disk meanwhile cannot leave a
    // listed name without its record.
    const IniSnapshot snapshot = IniFile(*file).Snapshot();
    GroupListing listing;
    listing.Read(snapshot);
    for (const QString& name : listing.Names()) {
        const ContactRecord record = ReadRecord(snapshot, name);
        // PN is the phone shown, and HPN stands in when PN is empty.
        const QString phone =
            record.Text(Field::PN).isEmpty() ? record.Text(Field::HPN) : record.Text(Field::PN);
        // The first address found is shown; when there is none, the Mail field's own text is, so
        // the column does not hide what was typed there.
        const QStringList mails = MailAddresses(record);
        Out(QStringLiteral("%1\t%2\t%3\n")
                .arg(Cell(name), Cell(phone), Cell(mails.value(0, record.Text(Field::Mail)))));
    }
    return 0;
}

int ExportVCard(const DataPaths& paths, const QString& group, const QString& target)
{
    if (!ExistingGroup(paths, group))
        return Fail(QStringLiteral("there is no group \"%1\"").arg(group));
    QStringList leftOut;
    int cards = 0;
    if (target == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return Fail(QStringLiteral("standard output cannot be written"));
        cards = Interchange::WriteVCardOfGroups(paths, {group}, VCard::Version::V4, out, &leftOut);
    } else {
        // Commit is reached only when the whole group was written, as an error thrown on the way
        // skips it.
        SaveFile out(target);
        cards = Interchange::WriteVCardOfGroups(paths, {group}, VCard::Version::V4, out, &leftOut);
        out.Commit();
    }
    // Records left out are named on standard error, but the export still counts as done, hence the
    // ignored status 0.
    for (const QString& line : leftOut)
        Fail(QStringLiteral("left out: %1").arg(line), 0);
    // Goes to standard error because standard output may be carrying the cards themselves.
    std::fprintf(stderr, "Exported %d record%s from \"%s\"\n", cards, cards == 1 ? "" : "s",
                 group.toUtf8().constData());
    return 0;
}

int ImportVCard(const DataPaths& paths, const QString& source, const QString& group)
{
    // Only the name is checked, not whether the group exists, since an import may make a new one.
    if (const QString problem = GroupNameProblem(group); !problem.isEmpty())
        return Fail(QStringLiteral("\"%1\" cannot be a group: %2").arg(group, problem));
    if (!QFileInfo(source).isFile())
        return Fail(QStringLiteral("there is no file \"%1\"").arg(source));
    // On a first run the folder may not exist yet.
    QDir().mkpath(paths.MyIdFolder());
    const Interchange::ImportReport report = Interchange::ImportVCard(paths, source, group);
    Out(report.Text());
    if (!report.Text().endsWith(QLatin1Char('\n')))
        Out(QStringLiteral("\n"));
    return 0;
}

// Must name every command RunCommandLine handles: one missing here opens the window instead.
bool IsCommand(const char* arg)
{
    for (const char* c : {"--help", "-h", "--query", "--list", "--export-vcard", "--import-vcard"})
        if (std::strcmp(arg, c) == 0)
            return true;
    return false;
}

} // namespace

std::optional<int> RunCommandLine(int argc, char* argv[])
{
    // Decided before any application object is made, as Qt allows only one at a time and the
    // window needs its own kind.
    if (argc < 2 || !IsCommand(argv[1]))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    // Set before DataFolderFor is called, since Qt builds the user's data folder from this name.
    QCoreApplication::setApplicationName(QStringLiteral("Rolvik"));
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const DataPaths paths(
        DataFolderFor(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()));
    try {
        if (command == QLatin1String("--query")) {
            // The option is taken out wherever it stands, and the remaining words are joined with
            // spaces: --no-first-line ann lee searches for "ann lee" without quotes.
            const bool firstLine = !args.removeOne(QStringLiteral("--no-first-line"));
            if (args.isEmpty())
                return Usage(QStringLiteral("--query needs the text to look for"));
            return Query(paths, args.join(QLatin1Char(' ')), firstLine);
        }
        if (command == QLatin1String("--list")) {
            if (args.size() != 1)
                return Usage(QStringLiteral("--list needs one group"));
            return List(paths, args[0]);
        }
        if (command == QLatin1String("--export-vcard")) {
            if (args.size() != 2)
                return Usage(QStringLiteral("--export-vcard needs a group and a file"));
            return ExportVCard(paths, args[0], args[1]);
        }
        // What is left can only be --import-vcard, because IsCommand let nothing else through. A
        // new command needs its own branch above, or it would run as an import.
        if (args.size() != 2)
            return Usage(QStringLiteral("--import-vcard needs a file and a group"));
        return ImportVCard(paths, args[0], args[1]);
    } catch (const RolvikError& e) {
        return Fail(e.message());
    }
}
