/*
 * Drives the sync window against a real Radicale server, from finding and linking an address book
 * to syncing, unlinking and failing. SetUp puts one card on the server and another in the local
 * group, so that a first sync has something to carry each way. The tests start the window
 * themselves, open the dialog through WithSync and work its boxes and buttons as a user would.
 * Results are read from the dialog's report, the group's records, the fake keyring and the files
 * on disk.
 */
#include "support/Radicale.h"
#include "support/Window.h"

#include "book/Groups.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "dialogs/SyncDialog.h"
#include "platform_qt/QtPlatform.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace
{

// Holds the window, the server and the HTTP client together for one test. SetUp leaves Start to
// the test, so that a test can first change the fake platform, for instance take the keyring away.
struct SyncWindow : ::testing::Test {
    WindowFixture w;
    // Empty until SetUp knows that Radicale is installed; when it is not, the test is skipped and
    // its body, which dereferences this, does not run.
    std::optional<RadicaleServer> server;
    QtHttp http{5000};

    void SetUp() override
    {
        if (!RadicaleServer::Installed())
            GTEST_SKIP() << "radicale is not installed (scripts/setup installs it)";
        server.emplace();
        // A card another device put on the server.
        CardDav::Client client(
            http, {server->Url(), RadicaleServer::User(), RadicaleServer::Password(), true});
        // The book's name holds an ampersand and a space on purpose: it has to come back unharmed
        // in the list of books and in the link's label.
        const CardDav::AddressBook book = client.Make(QStringLiteral("Friends & Family"));
        client.Put(book.url + QStringLiteral("ola.vcf"),
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ola\r\nFN:Ola Nordmann\r\nN:Nordmann;Ola;;;"
                   "\r\nEND:VCARD\r\n",
                   {});
        const DataPaths paths(w.dir.AppDir());
        Groups::CheckMyID(paths);
        ContactRecord mia;
        mia.SetText(Field::Name, QStringLiteral("Mia Strand"));
        // Saved straight to the group's file before the window starts. Mia is known only here and
        // Ola only on the server, which is why a sync with that book reports one sent and one
        // received.
        Records::Save(paths, {QStringLiteral("Friends"),
                              QStringLiteral("Mia Strand"),
                              QStringLiteral("Mia Strand"),
                              mia,
                              MakeJpeg(10, 8),
                              {}});
        w.fake.http = &http;
        // Gives a fresh client at each call, whereas the pointer above shares the fixture's own.
        w.fake.newHttp = [] { return std::make_unique<QtHttp>(5000); };
    }

    // Opens the sync window from the Import/Export menu and hands it to `act`; then closes it.
    void WithSync(const std::function<void(SyncDialog&)>& act)
    {
        // Has to exist before the trigger, which returns only once the modal dialog is closed. An
        // ASSERT that fails inside `act` leaves `act` alone, so accept() still runs and the test
        // doesn't hang.
        ModalAnswer<SyncDialog> answer([&act](SyncDialog& d) {
            act(d);
            d.accept();
        });
        w.frm->findChild<QAction*>(QStringLiteral("actSync"))->trigger();
        // Without this, a dialog that never opened would skip the checks in `act` unnoticed.
        ASSERT_EQ(answer.Answered(), 1);
    }
    // With `password` false the password box is left as it is, so the test can supply the password
    // some other way.
    void Fill(SyncDialog& d, bool password = true) const
    {
        d.findChild<QLineEdit*>(QStringLiteral("txtServer"))->setText(server->Url());
        d.findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(RadicaleServer::User());
        if (password)
            d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))
                ->setText(RadicaleServer::Password());
        d.findChild<QCheckBox*>(QStringLiteral("chkAllowHttp"))->setChecked(true);
    }
    // Clicks the button; "btnSync" waits for the sync's thread to end, as the user would.
    static void Click(SyncDialog& d, const char* button)
    {
        QTest::mouseClick(d.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        // Gives up after 1000 waits of 10 ms, about ten seconds, without failing. Callers
        // therefore assert LastReport() afterwards, which is what catches a sync that did not
        // finish.
        if (QLatin1String(button) == QLatin1String("btnSync"))
            for (int i = 0; i < 1000 && d.Syncing(); ++i)
                QTest::qWait(10);
    }
    static QString Label(SyncDialog& d, const char* name)
    {
        return d.findChild<QLabel*>(QLatin1String(name))->text();
    }
};

TEST_F(SyncWindow, LinkAndSyncFromTheMenuWithThePasswordInTheKeyringOnly)
{
    w.Start();
    QSignalSpy said(&w.M(), &IdManagerPage::done);
    WithSync([&](SyncDialog& d) {
        EXPECT_TRUE(Label(d, "lblLink").startsWith(QLatin1String("Not linked")));
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btnSync"))->isEnabled());
        Fill(d);
        Click(d, "btnFind");
        auto* books = d.findChild<QComboBox*>(QStringLiteral("cmbBooks"));
        // The book found on the server comes first and the offer to make one named after the group
        // second. No choice is made here, so btnLink takes the first.
        ASSERT_EQ(books->count(), 2);
        EXPECT_EQ(books->itemText(0), QStringLiteral("Friends & Family"));
        EXPECT_EQ(books->itemText(1), QStringLiteral("A new address book \"Friends\""));
        Click(d, "btnLink");
        // The label's text carries the ampersand doubled, unlike the list entry above; text()
        // returns it in that raw form.
        EXPECT_EQ(
            Label(d, "lblLink"),
            QStringLiteral("Linked to \"Friends && Family\" on %1 as mia.").arg(server->Url()));
        Click(d, "btnSync");
        // The error boxes collected so far are printed on failure, since they tell why no report
        // came.
        ASSERT_TRUE(d.LastReport())
            << w.fake.dialogs.Errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(d.LastReport()->sent, QStringList{"Mia Strand"});
        EXPECT_EQ(d.LastReport()->received, QStringList{"Ola Nordmann"});
        EXPECT_TRUE(d.ReportText().contains(QLatin1String("Sent to the server: 1")));
        // The report is saved as text.
        w.fake.dialogs.saves.push_back(
            Dialogs::SaveChoice{w.dir.Path(QStringLiteral("report.txt")), 1});
        // The save dialog this opens is answered by the choice queued just above, so the queueing
        // has to come first.
        Click(d, "btnSaveReport");
    });
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty())
        << w.fake.dialogs.Errors().join('\n').toStdString();
    EXPECT_EQ(w.Records(), (QStringList{"Mia Strand", "Ola Nordmann"}));
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[1][0].toString(), QStringLiteral("Synced Friends: 1 sent, 1 received"));
    EXPECT_TRUE(w.dir.Read(QStringLiteral("report.txt")).contains("Received from the server: 1"));
    // The password went to the keyring, and to no file of ours.
    EXPECT_EQ(w.fake.secrets.stored.values(), QStringList{RadicaleServer::Password()});
    // Tree() also lists folders, told by their trailing slash; only files are read.
    for (const QString& file : w.dir.Tree()) {
        if (!file.endsWith(QLatin1Char('/'))) {
            EXPECT_FALSE(w.dir.Read(file).contains(RadicaleServer::Password().toUtf8()))
                << file.toStdString();
        }
    }

    // Later the keyring gives it: no password typed.
    WithSync([&](SyncDialog& d) {
        // Nothing is typed in this dialog, so a sync that succeeds must have got its password from
        // the keyring. Nothing is sent either, because Mia reached the server in the first sync.
        EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->text().isEmpty());
        Click(d, "btnSync");
        ASSERT_TRUE(d.LastReport());
        EXPECT_TRUE(d.LastReport()->sent.isEmpty());
    });
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty());

    // Unlinked, the group leaves no password behind.
    WithSync([&](SyncDialog& d) { Click(d, "btnUnlink"); });
    EXPECT_TRUE(w.fake.secrets.stored.isEmpty());
}

// A password typed into the server's address (as browsers once allowed) goes to the keyring
// like one typed into its box, and no file keeps it.
TEST_F(SyncWindow, APasswordTypedIntoTheAddressGoesToTheKeyringOnly)
{
    w.Start();
    WithSync([&](SyncDialog& d) {
        Fill(d, false);
        QString address = server->Url();
        address.insert(address.indexOf(QLatin1String("://")) + 3,
                       RadicaleServer::User() + QLatin1Char(':') + RadicaleServer::Password() +
                           QLatin1Char('@'));
        d.findChild<QLineEdit*>(QStringLiteral("txtServer"))->setText(address);
        // With this box emptied and the password box never filled, both name and password can come
        // from the address alone.
        d.findChild<QLineEdit*>(QStringLiteral("txtUser"))->clear();
        Click(d, "btnFind");
        Click(d, "btnLink");
        Click(d, "btnSync");
        ASSERT_TRUE(d.LastReport())
            << w.fake.dialogs.Errors().join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_EQ(w.fake.secrets.stored.values(), QStringList{RadicaleServer::Password()});
    for (const QString& file : w.dir.Tree())
        if (!file.endsWith(QLatin1Char('/')))
            EXPECT_FALSE(w.dir.Read(file).contains(RadicaleServer::Password().toUtf8()))
                << file.toStdString();
}

TEST_F(SyncWindow, WithoutAKeyringThePasswordLastsOneRunAndTheWindowSaysSo)
{
    // Set before Start, so the window never sees a keyring that works.
    w.fake.secrets.available = false;
    w.Start();
    WithSync([&](SyncDialog& d) {
        EXPECT_TRUE(Label(d, "lblSecret").contains(QLatin1String("only until Rolvik closes")));
        Fill(d);
        Click(d, "btnFind");
        // A new address book named after the group.
        d.findChild<QComboBox*>(QStringLiteral("cmbBooks"))->setCurrentIndex(1);
        Click(d, "btnLink");
        EXPECT_TRUE(Label(d, "lblLink").startsWith(QLatin1String("Linked to \"Friends\"")));
    });
    // A second dialog, with nothing filled in: the sync can only succeed if the password outlived
    // the first one in memory. The new address book starts empty, so Mia is sent and there is no
    // Ola to receive.
    WithSync([&](SyncDialog& d) {
        Click(d, "btnSync");
        ASSERT_TRUE(d.LastReport()) << w.fake.dialogs.Errors().join('\n').toStdString();
        EXPECT_EQ(d.LastReport()->sent, QStringList{"Mia Strand"});
    });
    EXPECT_TRUE(w.fake.secrets.stored.isEmpty());
    // An unreachable server is an error box naming it; nothing changes.
    WithSync([&](SyncDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("txtServer"))->setText("https://nowhere.invalid/");
        d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText("x");
        // Puts the fake client in place of the real one, so that the failure does not hang on the
        // network of the machine running the test.
        w.fake.http = &w.fake.fakeHttp;
        Click(d, "btnFind");
    });
    ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
    EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QLatin1String("nowhere.invalid")));
}

} // namespace
