// A sync with changes on both sides (records changed, added and removed here and on the server,
// photos among them), killed at every write, fsync and rename in turn, then run again: the
// group, its photos and the address book end as an uninterrupted sync leaves them, with no
// contact lost or doubled.
#include "support/Fixtures.h"
#include "support/Radicale.h"

#include "../reliability/Harness.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"
#include "platform_qt/QtPlatform.h"
#include "sync/Sync.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace
{

// The sync under test is a program of its own, given the data folder and the password, so that a
// kill ends that process and not the test.
const QString kCase = QStringLiteral(ROLVIK_SYNC_CASE);
const QString kGroup = QStringLiteral("Friends");

CardDav::Account AccountOf(const RadicaleServer& server)
{
    return {server.Url(), RadicaleServer::User(), RadicaleServer::Password(), true};
}

void Save(const DataPaths& paths, const QString& name, const QString& phone,
          const QByteArray& photo = {})
{
    ContactRecord r;
    r.SetText(Field::Name, name);
    r.SetText(Field::PN, phone);
    Records::Save(paths, {kGroup, name, name, r, photo, {}});
}

void Link(const DataPaths& paths, const RadicaleServer& server, const CardDav::AddressBook& book)
{
    SyncLinks::Add(paths,
                   {{}, kGroup, server.Url(), RadicaleServer::User(), book.url, book.name, true});
}

// Syncs within the test process, to build the starting state. The link is dereferenced unchecked,
// so Link must have been called on this folder before.
void SyncNow(const DataPaths& paths, const RadicaleServer& server)
{
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    Sync::Run(paths, *SyncLinks::OfGroup(paths, kGroup), client);
}

// The group: every record's fields and photo, by name.
QMap<QString, QByteArray> Group(const QString& appDir)
{
    const DataPaths paths(appDir);
    QMap<QString, QByteArray> out;
    const IniSnapshot file = IniFile(paths.GroupFile(kGroup)).Snapshot();
    for (const QString& section : file.ReadSections()) {
        QByteArray text;
        for (const auto& [key, value] : RecordEntries(ReadRecord(file, section)))
            text += (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
        // The photo counts through its hash, so a lost or swapped photo changes the record's text.
        // A record without a photo adds nothing here, while Book adds the hash of empty data; the
        // two maps can therefore be compared with each other by names only, not by values.
        if (const auto photo = paths.ExistingPhotoFile(kGroup, section))
            text += QCryptographicHash::hash(Photos::ReadFile(*photo), QCryptographicHash::Sha1)
                        .toHex();
        out.insert(section, text);
    }
    return out;
}

// The address book: every card's contact, by its name; a name twice fails.
QMap<QString, QByteArray> Book(const RadicaleServer& server, const QString& book)
{
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    QStringList urls;
    for (const CardDav::Member& m : client.List(book))
        urls << m.url;
    QMap<QString, QByteArray> out;
    for (const CardDav::Card& card : client.Fetch(book, urls)) {
        const VCard::Imported c = VCard::FromCard(VCard::Parse(card.data).front());
        QByteArray text;
        for (const auto& [key, value] : RecordEntries(c.record))
            text += (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
        text += QCryptographicHash::hash(c.photo, QCryptographicHash::Sha1).toHex();
        // The insert below would replace the first card of that name and hide a doubled contact,
        // so it is checked before.
        EXPECT_FALSE(out.contains(c.recordName)) << c.recordName.toStdString() << " twice";
        out.insert(c.recordName, text);
    }
    return out;
}

// The target is emptied first, so that nothing an earlier round added there outlives the copy.
void Replace(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    CopyTree(from, to);
}

TEST(SyncCrashPoints, KilledAnywhereTheNextSyncEndsAsAnUninterruptedOne)
{
    if (!HaveTool("strace") || !RadicaleServer::Installed())
        GTEST_SKIP() << "strace and radicale are needed (scripts/setup installs them)";
    RadicaleServer server;
    CardDav::AddressBook book;
    {
        QtHttp http(5000);
        book = CardDav::Client(http, AccountOf(server)).Make(kGroup);
    }
    // Two folders in step, then changes on both: B's reach the server, A's wait for the sync.
    QTemporaryDir base;
    const QString a = base.filePath(QStringLiteral("a/")), b = base.filePath(QStringLiteral("b/"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    const DataPaths pa(a), pb(b);
    Groups::CheckMyID(pa);
    Groups::CheckMyID(pb);
    // Persons 0, 3, 6 and 9 get a photo, each of another width and colour, so a mixed-up photo
    // shows.
    for (int i = 0; i < 12; ++i)
        Save(pa, QStringLiteral("Person %1").arg(i), QString::number(i),
             i % 3 ? QByteArray() : MakeJpeg(8 + i, 8, {i * 20, 50, 90}));
    Groups::CreateGroupFile(pb, kGroup);
    Link(pa, server, book);
    Link(pb, server, book);
    // The order matters: A sends its twelve contacts first, then B, whose group is still empty,
    // receives them.
    SyncNow(pa, server);
    SyncNow(pb, server);
    Save(pb, QStringLiteral("Person 1"), QStringLiteral("changed on B"));
    Save(pb, QStringLiteral("Person 3"), QStringLiteral("3"), MakeJpeg(20, 9, {1, 200, 1}));
    Save(pb, QStringLiteral("From B"), QStringLiteral("b"), MakeJpeg(9, 9, {9, 9, 9}));
    Records::Remove(pb, kGroup, QStringLiteral("Person 4"));
    SyncNow(pb, server);
    // A changes other records than B did (5, 6 and 7 against 1, 3 and 4), so nothing clashes and
    // the end state is fixed: 12 contacts, less Person 4 and Person 7, plus From A and From B, is
    // 12 again.
    Save(pa, QStringLiteral("Person 5"), QStringLiteral("changed on A"));
    Save(pa, QStringLiteral("Person 6"), QStringLiteral("6"), MakeJpeg(11, 7, {100, 0, 0}));
    Save(pa, QStringLiteral("From A"), QStringLiteral("a"));
    Records::Remove(pa, kGroup, QStringLiteral("Person 7"));

    // The states to start from each time, and the end an uninterrupted sync reaches.
    const QString startA = base.filePath(QStringLiteral("start-a"));
    const QString startServer = base.filePath(QStringLiteral("start-server"));
    // The server is down while its storage is copied, so the copy can't catch a write halfway.
    server.Stop();
    Replace(a, startA);
    Replace(server.Storage(), startServer);
    server.Start();
    ASSERT_EQ(RunCommand(kCase, {a, RadicaleServer::Password()}).exitCode, 0);
    const QMap<QString, QByteArray> group = Group(a), onServer = Book(server, book.url);
    ASSERT_EQ(group.size(), 12);
    ASSERT_EQ(onServer.size(), 12);
    ASSERT_EQ(onServer.keys(), group.keys());
    ASSERT_TRUE(group.contains(QStringLiteral("From B")));
    ASSERT_TRUE(onServer.contains(QStringLiteral("From A")));

    int killPoints = 0;
    for (const char* call : {"rename", "fsync", "write"}) {
        // The nth call of this kind is the one killed, with n rising by one each round; 400 is
        // only an upper bound, as the loop normally ends at the break below.
        for (int n = 1; n <= 400; ++n) {
            server.Stop();
            // Both sides go back to the start together, since the round before synced them;
            // restoring one alone would start from a pair that never existed.
            Replace(startServer, server.Storage());
            server.Start();
            Replace(startA, a);
            const Outcome killed = RunCommand(
                QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                 QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("trace=") + QLatin1String(call), QStringLiteral("-e"),
                 QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QLatin1String(call)).arg(n),
                 kCase, a, RadicaleServer::Password()});
            // A run that was not killed made fewer than n of these calls, so all of them have been
            // tried and the next kind follows.
            if (!killed.killed)
                break;
            ++killPoints;
            // The run after the kill goes without strace and must finish by itself, from whatever
            // the killed one left.
            EXPECT_EQ(RunCommand(kCase, {a, RadicaleServer::Password()}).exitCode, 0)
                << call << " #" << n;
            const auto groupNow = Group(a), serverNow = Book(server, book.url);
            // Names are compared before contents, so a failure tells a lost or doubled contact
            // from one with wrong fields or photo.
            EXPECT_EQ(groupNow.keys(), group.keys()) << call << " #" << n;
            EXPECT_EQ(serverNow.keys(), onServer.keys()) << call << " #" << n;
            EXPECT_TRUE(groupNow == group) << call << " #" << n;
            EXPECT_TRUE(serverNow == onServer) << call << " #" << n;
            // Also true after a failed check inside Book. The first bad kill point ends the test,
            // as further rounds would mostly repeat it slowly.
            if (::testing::Test::HasFailure())
                return;
        }
    }
    std::printf("[ figures  ] %d kill points tried\n", killPoints);
    // If strace could not inject the signal, each loop would break at n = 1 and no comparison
    // would run; this keeps such a run from passing.
    EXPECT_GT(killPoints, 20);
}

} // namespace
