// Syncs by themselves, on a worker thread, against the in-memory server.
#include "support/Fixtures.h"
#include "support/MemoryDav.h"

#include "book/Groups.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"
#include "sync/AutoSync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

const QString kGroup = QStringLiteral("Friends");

// Members are destroyed in reverse order, so autoSync goes first, while the lists, server, paths
// and folder that its callbacks and worker use still exist. Keep it declared last.
struct Background : ::testing::Test {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    MemoryDav server;
    QStringList synced, failed;
    std::unique_ptr<Sync::AutoSync> autoSync;

    void SetUp() override
    {
        Groups::CheckMyID(paths);
        Groups::CreateGroupFile(paths, kGroup);
        SyncLinks::Add(paths, {{},
                               kGroup,
                               MemoryDav::Server(),
                               QStringLiteral("u"),
                               MemoryDav::Book(),
                               QStringLiteral("Contacts"),
                               false});
        autoSync = std::make_unique<Sync::AutoSync>(
            paths, [this] { return server.Connection(); },
            [](const SyncLinks::Link&) { return QStringLiteral("pw"); });
        autoSync->SetDelayAfterChange(20);
        // Connected without a context object, these lambdas run in whichever thread emits. The
        // lists have no lock, so the signals must come on the test's own thread.
        QObject::connect(autoSync.get(), &Sync::AutoSync::synced,
                         [this](const QString& group, const Sync::Report&) { synced << group; });
        QObject::connect(autoSync.get(), &Sync::AutoSync::failed,
                         [this](const QString&, const QString& message) { failed << message; });
    }
    // Writes the record without involving autoSync; a test that wants the change noticed calls
    // GroupChanged itself.
    void Save(const QString& name, const QString& phone)
    {
        ContactRecord r;
        r.SetText(Field::Name, name);
        r.SetText(Field::PN, phone);
        Records::Save(paths, {kGroup, name, name, r, {}, {}});
    }
    // Runs the event loop until `done` holds (or five seconds pass).
    static bool Until(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        // The time is checked only between passes, so a slow handler can stretch the wait. Asking
        // `done` once more at the end counts a condition that the last pass made true.
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    QStringList Records() const
    {
        // Opens the group file anew on each call, so polling it through Until sees what a sync has
        // written since.
        return IniFile(paths.GroupFile(kGroup)).Snapshot().ReadSections();
    }
};

TEST_F(Background, StartTheTimerAndAChangeHereSyncWithoutAsking)
{
    Save(QStringLiteral("Ann"), QStringLiteral("1"));
    autoSync->Start();
    ASSERT_TRUE(Until([&] { return synced.size() == 1; })) << failed.join('\n').toStdString();
    EXPECT_EQ(server.Cards().size(), 1);

    // A change on the server arrives with the timer.
    server.Put(QStringLiteral("ola.vcf"),
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ola\r\nFN:Ola\r\nEND:VCARD\r\n");
    autoSync->SetInterval(50ms);
    EXPECT_TRUE(Until([&] { return Records().contains(QStringLiteral("Ola")); }));
    // Set back before Bo is saved, so that the next step rests on GroupChanged and not on the 50
    // ms timer.
    autoSync->SetInterval(0ms);

    // A change here goes shortly after it.
    Save(QStringLiteral("Bo"), QStringLiteral("2"));
    autoSync->GroupChanged(kGroup);
    // SetUp links kGroup alone; a change in another group must not end up in `failed`, which is
    // checked below.
    autoSync->GroupChanged(QStringLiteral("Not linked"));
    // Three cards: Ann from the first sync, Ola put on the server, and now Bo.
    EXPECT_TRUE(Until([&] { return server.Cards().size() == 3; }));
    EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
    EXPECT_TRUE(autoSync->LastText(kGroup).contains(QLatin1String("synced with")));
}

// Closing the program during a sync stops it at the next step and waits for nothing else.
TEST_F(Background, ClosingDuringASyncStopsIt)
{
    for (int i = 0; i < 30; ++i)
        Save(QStringLiteral("P%1").arg(i), QString::number(i));
    // Atomic because the worker's requests raise it while the test's thread reads it.
    std::atomic<int> puts{0};
    // An action runs only once, so each of the 30 uploads needs its own. At 20 ms each, the 28
    // left after the second PUT would take about 560 ms, over the 500 ms allowed for closing.
    for (int i = 0; i < 30; ++i)
        server.Before(QStringLiteral("PUT"), [&] {
            ++puts;
            QThread::msleep(20);
        });
    autoSync->Start();
    ASSERT_TRUE(Until([&] { return puts >= 2; }));
    QElapsedTimer clock;
    clock.start();
    autoSync.reset();
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_LT(puts.load(), 30);
    // The next sync goes on from there.
    MemoryDav& s = server;
    // Shares the folder and the server with the stopped sync, so exactly 30 cards at the end means
    // that none was lost or sent twice. Actions left over from above still run here and use
    // `puts`, which must outlive this object.
    Sync::AutoSync again(
        paths, [&s] { return s.Connection(); },
        [](const SyncLinks::Link&) { return QStringLiteral("pw"); });
    QStringList done;
    QObject::connect(&again, &Sync::AutoSync::synced,
                     [&](const QString& group, const Sync::Report&) { done << group; });
    again.Start();
    ASSERT_TRUE(Until([&] { return done.size() == 1; }));
    EXPECT_EQ(server.Cards().size(), 30);
}

TEST_F(Background, WithoutAPasswordNothingIsSentAndTheReasonIsKept)
{
    Sync::AutoSync none(
        paths, [this] { return server.Connection(); },
        [](const SyncLinks::Link&) { return QString(); });
    QStringList said;
    QObject::connect(&none, &Sync::AutoSync::failed,
                     [&](const QString&, const QString& message) { said << message; });
    none.Start();
    // Checked without Until: the failure has to be reported before Start returns.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QLatin1String("No password"))) << said[0].toStdString();
    EXPECT_TRUE(server.Log().isEmpty());
}

} // namespace
