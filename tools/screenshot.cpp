// Grabs the main window headless into PNG files for the README: the ID Manager page over a
// small demo contact book, with one record and its photo loaded.
#include "app/Application.h"
#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "app/RolvikFrm.h"
#include "app/SearchBox.h"
#include "book/History.h"
#include "book/Record.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "dialogs/CsvExport.h"
#include "dialogs/HistoryDialog.h"
#include "dialogs/SyncDialog.h"
#include "dialogs/UpcomingBirthdaysDialog.h"
#include "editor/RecordEditor.h"
#include "interchange/CardExtras.h"
#include "interchange/Interchange.h"
#include "platform_qt/QtPlatform.h"
#include "rules/PreviewCard.h"
#include "supportpages/AboutDialog.h"
#include "supportpages/DonatePrompt.h"
#include "supportpages/MorePages.h"
#include "update/UpdateChecker.h"
#include "viewer/ViewerPage.h"

#include "BuildSettings.h"
#include "support/Fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace
{

// Fills appDir, which must end in a slash because the paths are made by plain concatenation.
// Friends gets ten simple records, then Ann Lee is written again with nearly every field, extra
// card lines and a photo. Family and Work stay empty until the search picture at the end of main
// needs people in them.
void WriteDemo(const QString& appDir)
{
    QDir().mkpath(appDir + QStringLiteral("MyID"));
    QDir().mkpath(appDir + QStringLiteral("Photos/Friends"));
    // Opening for writing is enough to create the empty file; the temporary QFile closes it again
    // at once.
    for (const char* g : {"Family", "Work"})
        QFile(appDir + QStringLiteral("MyID/%1.dat").arg(QLatin1String(g)))
            .open(QIODevice::WriteOnly);
    IniFile ini(appDir + QStringLiteral("MyID/Friends.dat"));
    const char* names[] = {"Ann Lee",     "Bob Marsh",  "Carla Diaz", "Dev Patel",  "Erik Holm",
                           "Fatima Noor", "Greta Lind", "Hiro Sato",  "Ines Costa", "Jon Berg"};
    for (int i = 0; i < int(std::size(names)); ++i) {
        const char* n = names[i];
        IniFile::Batch batch(ini);
        ContactRecord r;
        r.SetText(Field::Name, QLatin1String(n));
        r.SetNumber(Field::Gen, i % 2);
        // Months count from 0. Steps of 5 around 12 give the ten people ten different months: 0,
        // 5, 10, 3, 8, 1, 6, 11, 4, 9.
        r.SetNumber(Field::Month, (i * 5) % 12);
        // Gives 1, 8, 15, 22 and then 1 again, days that exist in every month.
        r.SetNumber(Field::Date, 1 + (i * 7) % 28);
        r.SetNumber(Field::BG, i % 4);
        r.SetText(Field::Year, QString::number(1970 + i * 3));
        // Both numbers keep two digits for all ten people: 20 to 29 and 40 to 67.
        r.SetText(Field::PN, QStringLiteral("+47 55 %1 %2").arg(20 + i).arg(40 + i * 3));
        // The part before the first space in lower case, so "Bob Marsh" becomes bob.
        r.SetText(Field::Mail, QString::fromLatin1(n).section(QLatin1Char(' '), 0, 0).toLower() +
                                   QStringLiteral("@example.org"));
        // People 0, 3, 6 and 9 get "work" and the other six "friend". Ann is number 0 but is
        // tagged friend when she is written again below, so the viewer's search for "friend" finds
        // seven.
        r.SetText(Field::Tag, i % 3 == 0 ? QStringLiteral("work") : QStringLiteral("friend"));
        // The section name is the same text as the Name field; later steps look the people up by
        // it.
        WriteRecord(batch, QLatin1String(n), r);
        batch.Commit();
    }
    IniFile::Batch batch(ini);
    // Starts from an empty record rather than the one stored in the loop, so everything the
    // picture should show is set here.
    ContactRecord ann;
    ann.SetNumber(Field::Gen, 0);
    ann.SetText(Field::Name, QStringLiteral("Ann Lee"));
    ann.SetText(Field::NName, QStringLiteral("Annie"));
    ann.SetText(Field::BP, QStringLiteral("Bergen"));
    ann.SetText(Field::Year, QStringLiteral("1990"));
    // Month 0 is January, which puts her birthday on the 31st of January, inside the span of the
    // birthday picture.
    ann.SetNumber(Field::Month, 0);
    ann.SetNumber(Field::Date, 31);
    ann.SetNumber(Field::BG, 3);
    ann.SetNumber(Field::Height, 168);
    ann.SetNumber(Field::Weight, 60);
    ann.SetText(Field::Address, QStringLiteral("Strandgaten 4, Bergen"));
    ann.SetText(Field::Company, QStringLiteral("Fjord & Co"));
    ann.SetText(Field::Occupation, QStringLiteral("Architect"));
    ann.SetText(Field::PN, QStringLiteral("+47 55 00 00 00"));
    ann.SetText(Field::HPN, QStringLiteral("+47 900 00 000"));
    ann.SetText(Field::Mail, QStringLiteral("ann@example.org"));
    ann.SetText(Field::Web, QStringLiteral("www.example.org/ann"));
    ann.SetText(Field::Hobby, QStringLiteral("Sailing, chess"));
    ann.SetText(Field::FFood, QStringLiteral("Fish soup"));
    ann.SetText(Field::Tag, QStringLiteral("friend,sailing"));
    // What her phone's card holds besides.
    using K = CardExtras::Kind;
    CardExtras::Add(ann, K::Phone, QStringLiteral("work"), QStringLiteral("+47 22 33 44 55"));
    CardExtras::Add(ann, K::Email, QStringLiteral("work"), QStringLiteral("ann.lee@fjord.example"));
    CardExtras::Add(ann, K::Date, {}, QStringLiteral("2015-06-20"));
    // The list is read, extended and set as a whole, so the lines the record already has are
    // handed back together with the two new ones.
    QStringList lines = ann.CardLines();
    lines << QStringLiteral("X-SPOUSE:Ola Lee")
          << QStringLiteral("IMPP;X-SERVICE-TYPE=Signal:signal:+4790000000");
    ann.SetCardLines(lines);
    // Comes after the list is set, so that the copy taken above cannot be put over the note.
    CardExtras::SetNote(ann, QStringLiteral("Met at the architecture fair, 2019"));
    WriteRecord(batch, QStringLiteral("Ann Lee"), ann);
    batch.Commit();

    // A portrait-ish picture as the photo.
    QImage photo(300, 360, QImage::Format_RGB32);
    QPainter p(&photo);
    // A new QImage holds undefined pixels, so the background has to cover all of it before
    // anything else is drawn.
    p.fillRect(photo.rect(), QColor(0x9c, 0xc7, 0xe8));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x6d, 0x4c, 0x41));
    p.setPen(Qt::NoPen);
    // The shapes are painted back to front. The face is smaller and its centre 15 pixels lower, so
    // this ellipse shows as hair: its top is at 60 and the face starts at 90, while both end at
    // 240.
    p.drawEllipse(QPoint(150, 150), 80, 90);
    p.setBrush(QColor(0xf1, 0xc2, 0x9b));
    p.drawEllipse(QPoint(150, 165), 62, 75);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    // Runs from 260 to 380 in a picture 360 high, so the bottom edge is cut off and only the upper
    // corners look fully round.
    p.drawRoundedRect(QRect(60, 260, 180, 120), 60, 60);
    // The painter must let go of the image before it is saved.
    p.end();
    // The folder carries the group's name and the file the record's name, as the demo data above
    // has them.
    photo.save(appDir + QStringLiteral("Photos/Friends/Ann Lee.jpg"), "JPG", 90);
}

// A dark scheme as a desktop sets it: light text on dark surfaces.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Striped rows alternate between the base and the window colour.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb3));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    // setColor without a group sets the role for all groups, so these greys must come after the
    // general colours or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

// Builds the demo book and one main window, then takes the pictures in a fixed order. Later
// pictures build on earlier steps: the viewer's table feeds the CSV window, and the history
// picture changes Friends before the search picture reads it. Moving a block can therefore change
// what another one shows. A main window picture that cannot be saved ends the run with 1.
int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when it is constructed. A
    // value already set in the environment wins, so the run can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConfigureApplication();
    // rolvik_screenshot [folder] [--dark] [--point-size N] [--pages-only]: the desktop's look
    // is set here as a platform theme would set it; --pages-only grabs the two main pages.
    QString out = QStringLiteral("docs");
    bool pagesOnly = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dark"))
            QApplication::setPalette(DarkPalette());
        else if (args[i] == QLatin1String("--point-size") && i + 1 < args.size()) {
            QFont font = QApplication::font();
            // The increment takes the number along with the option; otherwise the next round would
            // read it as the output folder.
            font.setPointSize(args[++i].toInt());
            QApplication::setFont(font);
        } else if (args[i] == QLatin1String("--pages-only"))
            pagesOnly = true;
        else
            out = args[i];
    }
    // QPixmap::save does not create missing folders.
    QDir().mkpath(out);

    // Declared before the window, and so destroyed after it: the demo files last as long as
    // anything that reads them.
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    WriteDemo(appDir);
    // Stands in for the desktop, so that no real dialogs, registry or network are used. The window
    // holds on to it, so it has to outlive the window too.
    FakePlatform fake;
    // Set before the window is built, so the value is already there at start-up.
    fake.registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    TRolvikFrm window(appDir, appDir + QStringLiteral("rolvik"), fake.Get());
    window.show();
    // Kept to bring the window back to this size for the search picture, after other pages have
    // been shown in it.
    const QSize startSize = window.size();
    IdManagerPage* manager = window.Manager();
    // The order matters: the group is chosen first, its records are read into the list, and only
    // then can a name be selected and loaded into the editor. IDListClick is called directly, in
    // place of a mouse click.
    manager->SelectGroup(QStringLiteral("Friends"));
    manager->ReadMyID();
    manager->IDList()->SelectName(QStringLiteral("Ann Lee"));
    manager->IDListClick();
    QApplication::processEvents();
    // Pending events are handled first so that layout and repaints are finished when the window is
    // drawn into the picture. Returns false if the file cannot be written, and prints only paths
    // that were saved.
    auto grab = [&window](const QString& file) {
        QApplication::processEvents();
        if (!window.grab().save(file))
            return false;
        std::printf("%s\n", qPrintable(file));
        return true;
    };
    if (!grab(out + QStringLiteral("/id-manager.png")))
        return 1;
    // The editor scrolled down to what else her card holds.
    if (!pagesOnly) {
        RecordEditor* editor = manager->Editor();
        // Scrolls until the widget is visible with a margin of 8 pixels; the editor alone is then
        // grabbed, not the window.
        editor->ensureWidgetVisible(editor->findChild<QWidget*>(QStringLiteral("lstMore")), 8, 8);
        QApplication::processEvents();
        const QString file = out + QStringLiteral("/contact-more.png");
        if (!editor->grab().save(file))
            return 1;
        std::printf("%s\n", qPrintable(file));
        // Scrolls back up to the gender field, as the editor is seen again in the search picture.
        editor->ensureWidgetVisible(editor->findChild<QWidget*>(QStringLiteral("Gen")), 8, 8);
    }

    // The ID Viewer: every record tagged "friend", with the first one selected.
    window.findChild<QAbstractButton*>(QStringLiteral("spd2"))->click();
    // The widgets are found by object name. Renaming one in the window makes findChild return null
    // here, and the call on it would crash.
    window.findChild<QAbstractButton*>(QStringLiteral("rTag"))->click();
    window.findChild<QLineEdit*>(QStringLiteral("tag2"))->setText(QStringLiteral("friend"));
    window.findChild<QAbstractButton*>(QStringLiteral("btnScan"))->click();
    QTableView* grid = window.Viewer()->Table();
    // Comes after btnScan, as there is no row to select until the search has filled the table.
    grid->selectRow(0);
    // Saved as a list: the status bar says so for a few seconds.
    fake.dialogs.saves.push_back(Dialogs::SaveChoice{appDir + QStringLiteral("friends.html"), 1});
    // The answer for the save dialog has to be queued before this click, since nobody is there to
    // choose a file.
    window.findChild<QAbstractButton*>(QStringLiteral("btnSLA"))->click();
    if (!grab(out + QStringLiteral("/id-viewer.png")))
        return 1;
    // Besides the two pages this mode also takes the CSV export window. It ends here, and its exit
    // code is 1 if the program reported an error through a dialog.
    if (pagesOnly) {
        TfrmCSV csv(DataPaths(appDir), fake.Get(), *window.Viewer());
        csv.show();
        QApplication::processEvents();
        const QString file = out + QStringLiteral("/csv-export.png");
        if (csv.grab().save(file))
            std::printf("%s\n", qPrintable(file));
        return fake.dialogs.Errors().isEmpty() ? 0 : 1;
    }

    // The preview card of the loaded record, as the message box shows it.
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Rolvik - Portable Contact Manager"),
                        TabbedLinesAsTable(PreviewCard(manager->Editor()->ForPreview())));
        // The card's lines have been turned into a table, which the box must read as markup, not
        // as plain text.
        box.setTextFormat(Qt::RichText);
        // show returns at once, where exec would wait for somebody to close the box.
        box.show();
        QApplication::processEvents();
        const QString previewFile = out + QStringLiteral("/preview.png");
        if (box.grab().save(previewFile))
            std::printf("%s\n", qPrintable(previewFile));
    }

    // The update dialog after a check that found a newer version.
    fake.network.answers.insert(QStringLiteral(ROLVIK_UPDATE_SERVER2 "/update.php"),
                                "[11]\r\nVersion=2017.1\r\nDLink=https://www.example.com/\r\n");
    TfrmUCheck update(fake.Get(),
                      {QStringLiteral(ROLVIK_UPDATE_SERVER1), QStringLiteral(ROLVIK_UPDATE_SERVER2),
                       QStringLiteral(ROLVIK_UPDATE_SERVER3)});
    // The same number as the section [11] in the prepared answer.
    update.setProperty("Tag", 11);
    update.SetHeaderColour(QColor(140, 167, 205));
    // Lower than the 2017.1 in the answer, so the check has a newer version to report. It must be
    // set before the check starts.
    update.Current()->setText(QStringLiteral("2016.6"));
    update.BitBtn1Click();
    update.show();
    QApplication::processEvents();
    const QString updateFile = out + QStringLiteral("/update-checker.png");
    if (!update.grab().save(updateFile))
        return 1;
    std::printf("%s\n", qPrintable(updateFile));

    // The support pages, and the prompt and About dialog as they open.
    window.findChild<QAbstractButton*>(QStringLiteral("spdSupport"))->click();
    if (!grab(out + QStringLiteral("/support.png")))
        return 1;
    // The activation handler is called by hand, without relying on the offscreen window being
    // activated.
    window.FormActivate();
    window.findChild<QAbstractButton*>(QStringLiteral("sbMore"))->click();
    QTableWidget* programs = window.More()->Grid();
    // Sets the current cell first; selectRow then marks the whole row. Rows count from 0, so this
    // is the third program.
    programs->setCurrentCell(2, 0);
    programs->selectRow(2);
    if (!grab(out + QStringLiteral("/more-software.png")))
        return 1;
    window.sBitBtn6Click();
    QTableWidget* people = window.Contributors()->Grid();
    people->setCurrentCell(0, 0);
    people->selectRow(0);
    if (!grab(out + QStringLiteral("/contributors.png")))
        return 1;
    // For windows of their own, one at a time: each is hidden again after its picture. Unlike
    // grab, a failed save does not end the run; the path is just not printed.
    auto grabDialog = [&](QWidget& dialog, const char* name) {
        dialog.show();
        QApplication::processEvents();
        const QString file = out + QLatin1Char('/') + QLatin1String(name);
        if (dialog.grab().save(file))
            std::printf("%s\n", qPrintable(file));
        dialog.hide();
    };
    {
        TfrmDonate prompt(fake.Get(), window.Addresses());
        prompt.setProperty("HelpKeyword", QStringLiteral("Rolvik"));
        // The properties are set before grabDialog shows the prompt, so they are in place when it
        // opens.
        prompt.setProperty("Tag", 0); // a picture only: store nothing
        grabDialog(prompt, "donation-prompt.png");
        TfrmAbout about(fake.Get(), window.Addresses());
        grabDialog(about, "about.png");
        TfrmCSV csv(DataPaths(appDir), fake.Get(), *window.Viewer());
        grabDialog(csv, "csv-export.png");
    }
    {
        // The birthdays of the two months after New Year's Day, as the ID Manager lists them.
        UpcomingBirthdaysDialog birthdays(
            Interchange::BirthdaysOf(DataPaths(appDir), manager->GroupNames()), QDate(2027, 1, 1),
            60, true);
        // The start day is fixed, so the picture does not depend on when it is taken. Two of the
        // demo people have a birthday in the span: Ann on 31 January and Fatima on 8 February
        // (person 5: month 25 % 12 = 1, day 1 + 35 % 28).
        grabDialog(birthdays, "upcoming-birthdays.png");
    }
    {
        // The History window after a few changes: a phone changed, a record removed, a slip
        // (a new person saved over Bob) taken back.
        const DataPaths paths(appDir);
        const IniSnapshot friends = IniFile(paths.GroupFile(QStringLiteral("Friends"))).Snapshot();
        // The whole record is read and one field changed, so saving it keeps her other fields.
        ContactRecord carla = ReadRecord(friends, QStringLiteral("Carla Diaz"));
        carla.SetText(Field::PN, QStringLiteral("+47 900 12 345"));
        Records::Save(paths, {QStringLiteral("Friends"),
                              QStringLiteral("Carla Diaz"),
                              QStringLiteral("Carla Diaz"),
                              carla,
                              {},
                              {}});
        // Jon Berg stays removed, so he is not among the hits for "berg" in the last picture.
        Records::Remove(paths, QStringLiteral("Friends"), QStringLiteral("Jon Berg"));
        // An empty record with just a name, saved under Bob's entry: this is the slip that gets
        // undone.
        ContactRecord zed;
        zed.SetText(Field::Name, QStringLiteral("Zed Nova"));
        Records::Save(paths, {QStringLiteral("Friends"),
                              QStringLiteral("Bob Marsh"),
                              QStringLiteral("Bob Marsh"),
                              zed,
                              {},
                              {}});
        // Has to follow the slip directly, since it is the latest change that is to be taken back.
        History::Undo(paths, QStringLiteral("Friends"));
        HistoryDialog history(paths, fake.Get(), QStringLiteral("Friends"));
        auto* changes = history.findChild<QTreeWidget*>(QStringLiteral("lstChanges"));
        // Items count from 0, so the third change is selected, and the list needs at least three
        // for that.
        changes->setCurrentItem(changes->topLevelItem(2));
        grabDialog(history, "history.png");
    }
    {
        // The sync window of a linked group, with the report a first sync gives.
        const DataPaths paths(appDir);
        // The link must be stored before the window is made for the group.
        SyncLinks::Add(paths, {{},
                               QStringLiteral("Friends"),
                               QStringLiteral("https://dav.example.org"),
                               QStringLiteral("ann"),
                               QStringLiteral("https://dav.example.org/ann/friends/"),
                               QStringLiteral("Friends"),
                               false});
        SyncDialog sync(paths, fake.Get(), QStringLiteral("Friends"), nullptr);
        sync.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("x"));
        // Filled in by hand and passed to ShowReport, so the picture needs no server and no sync
        // is run.
        Sync::Report report;
        report.group = report.book = QStringLiteral("Friends");
        report.sent = QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bob Marsh"),
                                  QStringLiteral("Carla Diaz")};
        report.received = QStringList{QStringLiteral("Ola Nordmann")};
        report.merged << QStringLiteral("Ann Lee was changed here and on the server: both "
                                        "changes are kept in one contact.");
        report.conflicts << QStringLiteral("Dev Patel was changed here and on the server: the "
                                           "server's version is kept as \"Dev Patel (from "
                                           "server)\".");
        report.requests = 6;
        sync.ShowReport(report.Text());
        grabDialog(sync, "sync.png");
    }
    {
        // The search over every group: a few more people in the other groups, and "berg"
        // typed in the header.
        const struct {
            // Names a group file that WriteDemo created empty.
            const char* group;
            // Used both as section name and as Name. It is read back as UTF-8, so the escaped
            // letter depends on the compiler storing narrow strings as UTF-8.
            const char* name;
            // Says where the second text goes, so the hits come from different fields: Hanna
            // through "Bergen" in her address, Sven through "isberget" in his mail. Nils matches
            // by name alone, so his entry just sets Name twice to the same text.
            Field field;
            const char* text;
        } people[] = {{"Work", "Ola Bergstr\u00f8m", Field::Company, "Northwind AS"},
                      {"Work", "Kari Lindberg", Field::HPN, "+47 915 22 480"},
                      {"Work", "Hanna Moe", Field::Address, "Kongens gate 7, Bergen"},
                      {"Work", "Sven Isaksen", Field::Mail, "sven@isberget.no"},
                      {"Family", "Nils Berge", Field::Name, "Nils Berge"}};
        for (const auto& p : people) {
            IniFile group(appDir + QStringLiteral("MyID/%1.dat").arg(QLatin1String(p.group)));
            IniFile::Batch batch(group);
            ContactRecord r;
            r.SetText(Field::Name, QString::fromUtf8(p.name));
            r.SetText(p.field, QString::fromUtf8(p.text));
            WriteRecord(batch, QString::fromUtf8(p.name), r);
            batch.Commit();
        }
        window.findChild<QAbstractButton*>(QStringLiteral("spd1"))->click();
        // Done before the search box is used, so the results open over a window of the first
        // picture's size.
        window.resize(startSize);
        // The history shot above changed Friends behind the page's back.
        manager->ReadMyID();
        manager->IDList()->SelectName(QStringLiteral("Ann Lee"));
        manager->IDListClick();
        // Asks for the window to be active so that the search box can take the focus.
        window.activateWindow();
        SearchBox* search = window.Search();
        search->setFocus();
        // Set up before any key is sent, so that no answer is missed.
        QSignalSpy answers(search, &SearchBox::resultsShown);
        QTest::keyClicks(search, QStringLiteral("berg"));
        // Typing "berg" can bring answers for "b" or "be" first, so it waits until the shown
        // result belongs to the full text. The count is tested first so that Shown is not read
        // before an answer has come. It gives up after 500 rounds of 10 ms, about five seconds,
        // and the picture is then taken as it is.
        for (int i = 0; i < 500 && !(answers.count() && search->Shown()->typed == search->text());
             ++i)
            QTest::qWait(10);
        if (!grab(out + QStringLiteral("/search.png")))
            return 1;
    }
    // Errors the program showed in dialogs would otherwise go unseen, as the fake opens no window
    // for them; here they are printed and leave the exit code at 0.
    for (const QString& error : fake.dialogs.Errors())
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
    return 0;
}
