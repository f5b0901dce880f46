// The window with linked groups syncing by themselves against the in-memory server.
#include "support/MemoryDav.h"
#include "support/Window.h"

#include "book/Groups.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"
#include "sync/AutoSync.h"

#include <QElapsedTimer>
#include <QStatusBar>

using namespace std::chrono_literals;

namespace
{

bool Until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QTest::qWait(10);
    return done();
}

TEST(AutoSyncWindow, ChangesOnTheServerShowWithoutAClickAndChangesHereReachIt)
{
    WindowFixture w;
    MemoryDav server;
    const DataPaths paths(w.dir.AppDir());
    Groups::CheckMyID(paths);
    ContactRecord mia;
    mia.SetText(Field::Name, QStringLiteral("Mia Strand"));
    Records::Save(paths, {QStringLiteral("Friends"),
                          QStringLiteral("Mia Strand"),
                          QStringLiteral("Mia Strand"),
                          mia,
                          {},
                          {}});
    SyncLinks::Add(paths, {{},
                           QStringLiteral("Friends"),
                           MemoryDav::Server(),
                           QStringLiteral("u"),
                           MemoryDav::Book(),
                           QStringLiteral("Contacts"),
                           false});
    w.fake.secrets.stored.insert(QStringLiteral("carddav:u@https://dav.test/"),
                                 QStringLiteral("pw"));
    w.fake.newHttp = [&server] { return server.Connection(); };
    w.Start();
    ASSERT_TRUE(w.frm->AutoSync());
    EXPECT_TRUE(Until([&] { return server.Cards().size() == 1; })) << "synced at start";

    server.Put(QStringLiteral("ola.vcf"),
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ola\r\nFN:Ola Nordmann\r\nEND:VCARD\r\n");
    w.frm->AutoSync()->SetInterval(50ms);
    EXPECT_TRUE(Until([&] { return w.Records().contains(QStringLiteral("Ola Nordmann")); }))
        << w.Records().join(',').toStdString();
    w.frm->AutoSync()->SetInterval(0ms);
    EXPECT_TRUE(Until([&] {
        return w.frm->findChild<QStatusBar*>()->currentMessage().startsWith(
            QLatin1String("Synced Friends: 0 sent, 1 received"));
    })) << w.frm->findChild<QStatusBar*>()->currentMessage().toStdString();

    // A change here goes shortly after it is saved.
    w.frm->AutoSync()->SetDelayAfterChange(20);
    w.ClickRecord(QStringLiteral("Mia Strand"));
    w.Edit("PN")->setText(QStringLiteral("+47 900"));
    w.Click("Replace");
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
