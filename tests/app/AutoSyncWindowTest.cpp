// The window with linked groups syncing by themselves against the in-memory server.
#include "support/MemoryDav.h"
#include "support/Window.h"

#include "book/Groups.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "dialogs/SyncDialog.h"
#include "interchange/VCard.h"
#include "sync/AutoSync.h"

#include <QAction>
#include <QElapsedTimer>
#include <QStatusBar>

using namespace std::chrono_literals;

namespace
{

// Polls every 10 ms for up to five seconds. QTest::qWait runs the event loop between polls, so the
// window's timers and queued results are handled while the test waits; a plain sleep would hold
// them up.
bool Until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that comes true during the last wait still
    // counts.
    return done();
}

// The window over a group "Friends" with these records, linked to the in-memory server, its
// password in the keyring.
struct LinkedWindow {
    MemoryDav server; // outlives the window, whose sync may still be talking to it
    WindowFixture w;

    explicit LinkedWindow(const QStringList& records)
    {
        const DataPaths paths(w.dir.AppDir());
        Groups::CheckMyID(paths);
        // The records are on disk before a test calls Start, so the first sync already finds them.
        for (const QString& name : records)
            Records::Save(paths, {QStringLiteral("Friends"), name, name, Person(name), {}, {}});
        SyncLinks::Add(paths, {{},
                               QStringLiteral("Friends"),
                               MemoryDav::Server(),
                               QStringLiteral("u"),
                               MemoryDav::Book(),
                               QStringLiteral("Contacts"),
                               false});
        // The user in this key is the one given to the link above; the two have to change
        // together.
        w.fake.secrets.stored.insert(QStringLiteral("carddav:u@https://dav.test/"),
                                     QStringLiteral("pw"));
        // Every connection leads to this one server, so cards last from one sync to the next. The
        // lambda holds this, so the object must stay where it was built.
        w.fake.newHttp = [this] { return server.Connection(); };
    }
};

TEST(AutoSyncWindow, ChangesOnTheServerShowWithoutAClickAndChangesHereReachIt)
{
    LinkedWindow linked({QStringLiteral("Mia Strand")});
    WindowFixture& w = linked.w;
    MemoryDav& server = linked.server;
    w.Start();
    ASSERT_TRUE(w.frm->AutoSync());
    // Mia's card has to be up before Ola's is put there, or the counts checked below would differ.
    EXPECT_TRUE(Until([&] { return server.Cards().size() == 1; })) << "synced at start";

    server.Put(QStringLiteral("ola.vcf"),
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ola\r\nFN:Ola Nordmann\r\nEND:VCARD\r\n");
    w.frm->AutoSync()->SetInterval(50ms);
    EXPECT_TRUE(Until([&] { return w.Records().contains(QStringLiteral("Ola Nordmann")); }))
        << w.Records().join(',').toStdString();
    w.frm->AutoSync()->SetInterval(0ms);
    // Ola is the one card received; nothing is sent, as Mia's went up in the first sync.
    EXPECT_TRUE(Until([&] {
        return w.frm->findChild<QStatusBar*>()->currentMessage().startsWith(
            QLatin1String("Synced Friends: 0 sent, 1 received"));
    })) << w.frm->findChild<QStatusBar*>()->currentMessage().toStdString();

    // A change here goes shortly after it is saved.
    w.frm->AutoSync()->SetDelayAfterChange(20);
    w.ClickRecord(QStringLiteral("Mia Strand"));
    w.Edit("PN")->setText(QStringLiteral("+47 900"));
    w.Click("Replace");
    // Looks through all the cards for the number, so the test depends on neither their order nor
    // their names.
    EXPECT_TRUE(Until([&] {
        for (const QByteArray& card : server.Cards())
            if (card.contains("+47 900"))
                return true;
        return false;
    })) << "a change here reaches the server shortly after";
    EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty())
        << w.fake.dialogs.Errors().join('\n').toStdString();
    EXPECT_EQ(w.frm->AutoSync()->LastText(QStringLiteral("Friends")).isEmpty(), false);
}

} // namespace

namespace
{

// A server that lost every card: Sync Now asks before emptying the group, on the window's
// thread while the sync waits on its own; No changes nothing, Yes removes them.
TEST(AutoSyncWindow, SyncNowAsksBeforeRemovingWhatTheServerLost)
{
    LinkedWindow linked(
        {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")});
    WindowFixture& w = linked.w;
    MemoryDav& server = linked.server;
    w.Start();
    // All four cards must have arrived before the reset; otherwise there would be nothing for the
    // server to lose.
    ASSERT_TRUE(Until([&] { return server.Cards().size() == 4; }));
    server.Reset();
    const QByteArray before = w.dir.Read(QStringLiteral("MyID/Friends.dat"));

    // No comes first because Yes empties the group. The server stays empty after No, so the second
    // pass meets the same question.
    for (const bool yes : {false, true}) {
        w.fake.dialogs.confirms.push_back(yes);
        // Set up before the action is triggered, since the dialog is worked and closed from inside
        // that call.
        ModalAnswer<SyncDialog> answer([&](SyncDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnSync")), Qt::LeftButton);
            // The click returns with the sync still under way, so the wait below has to keep
            // events running for the question to be asked and answered.
            EXPECT_TRUE(d.Syncing());
            Until([&] { return !d.Syncing(); });
            d.accept();
        });
        w.frm->findChild<QAction*>(QStringLiteral("actSync"))->trigger();
        ASSERT_EQ(answer.Answered(), 1);
        // An empty queue shows that the question was really asked and took this pass's answer.
        EXPECT_TRUE(w.fake.dialogs.confirms.empty());
        if (!yes) {
            EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Friends.dat")), before);
            // Declining is reported as an error that gives the extent of the loss: four records,
            // all four gone from the server.
            ASSERT_EQ(w.fake.dialogs.Errors().size(), 1);
            EXPECT_TRUE(w.fake.dialogs.Errors()[0].contains(QLatin1String("4 of the 4")))
                << w.fake.dialogs.Errors()[0].toStdString();
        }
    }
    EXPECT_TRUE(w.Records().isEmpty()) << w.Records().join(',').toStdString();
}

} // namespace
