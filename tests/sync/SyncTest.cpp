/*
 * Checks that contact groups in local data folders and CardDAV address books end up equal, and
 * that failures on either side lose nothing. Most cases save records in a Folder, link its group
 * to a book, run a sync and then read both sides back; the server side is read through a separate
 * client, so the sync's own report is not the only witness. The fixture starts a Radicale server
 * for its tests, two shared scenarios also run against Xandikos, and a scripted HTTP class plays
 * answers that a real server would not give on demand. What one sync remembers for the next lies
 * in the folder's state file, so the order of runs decides which side sees a change first. The
 * remaining cases test the HTTP layer's limits and the keyring helper.
 */
#include "support/Fixtures.h"
#include "support/Radicale.h"
#include "support/Xandikos.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"
#include "platform_qt/QtPlatform.h"
#include "sync/CardDav.h"
#include "sync/Sync.h"
#include "sync/SyncState.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{

// Some tests spell out paths such as "MyID/Friends.dat" and "Photos/Friends/AC_DC.jpg", so this
// name cannot change without them.
const QString kGroup = QStringLiteral("Friends");

// Works for each server type that has Url() and static User() and Password(). The last value
// allows plain http, which the test servers' addresses need: the discovery test shows the same
// address refused without it.
template <typename Server> CardDav::Account AccountOf(const Server& server)
{
    return {server.Url(), Server::User(), Server::Password(), true};
}

// One data folder linked to the address book.
struct Folder {
    AppFolder dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    DataPaths paths{dir.AppDir()};
    // Empty until Link() fills it or a test assigns one. Run() syncs whatever stands here, so a
    // test that renames the group has to refresh it.
    SyncLinks::Link link;

    Folder() { Groups::CheckMyID(paths); }
    // Serves for a new record and for an edit alike: saving a name a second time replaces the
    // fields stored under it, which is how the tests make a local change.
    void Save(const QString& name, const ContactRecord& r, const QByteArray& photo = {})
    {
        Records::Save(paths, {kGroup, name, name, r, photo, {}});
    }
    template <typename Server> void Link(const Server& server, const CardDav::AddressBook& book)
    {
        // A folder that has saved a contact already has its group file. One that is only to
        // receive, like the second folder in the two-folder tests, has none yet and gets an empty
        // one to sync into.
        if (!QFileInfo::exists(paths.GroupFile(kGroup)))
            Groups::CreateGroupFile(paths, kGroup);
        // The id is left empty here because Add() gives it. It has to be put back into the link,
        // since the sync state file is found by that id.
        link = {{}, kGroup, server.Url(), Server::User(), book.url, book.name, true};
        link.id = SyncLinks::Add(paths, link);
    }
    template <typename Server>
    Sync::Report Run(const Server& server, const Sync::Progress& progress = {})
    {
        // Each run gets its own connection and client, so nothing passes from one sync to the next
        // but the link and the files in the folder. The 5000 is the longest silence, in
        // milliseconds.
        QtHttp http(5000);
        CardDav::Client client(http, AccountOf(server));
        return Sync::Run(paths, link, client, progress);
    }
    // Every record with every field and its photo's hash, by name.
    QMap<QString, QString> Contents() const
    {
        // A QMap sorts by record name, so two folders compare equal even if their group files hold
        // the records in a different order.
        QMap<QString, QString> out;
        const IniSnapshot file = IniFile(paths.GroupFile(kGroup)).Snapshot();
        for (const QString& section : file.ReadSections()) {
            const ContactRecord r = ReadRecord(file, section);
            QString text;
            // The bar after each field keeps neighbours apart: "ab" followed by an empty field
            // gives "ab||", while "a" followed by "b" gives "a|b|". Without it both would read
            // "ab".
            for (const FieldEntry& f : RecordFields())
                text += f.isNumber() ? QString::number(r.Number(f.field)) + QLatin1Char('|')
                                     : r.Text(f.field) + QLatin1Char('|');
            // The hash is of the stored bytes, so a photo that was encoded anew on its way through
            // the server would show as a difference. A record without a photo adds nothing.
            if (const auto photo = paths.ExistingPhotoFile(kGroup, section))
                text += QString::fromLatin1(
                    QCryptographicHash::hash(Photos::ReadFile(*photo), QCryptographicHash::Sha1)
                        .toHex());
            out.insert(section, text);
        }
        return out;
    }
};

// The cards on the server, by their FN.
template <typename Server>
QMap<QString, QByteArray> ServerCards(const Server& server, const QString& book)
{
    // Reads the book with a client of its own rather than through a sync, so looking at the server
    // does not change what the folder remembers about it.
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    QStringList urls;
    // Listing gives addresses and ETags only; the card texts need the second request.
    for (const CardDav::Member& m : client.List(book))
        urls << m.url;
    QMap<QString, QByteArray> out;
    for (const CardDav::Card& card : client.Fetch(book, urls)) {
        // Takes the first card of each resource and names it as an import would, so the keys can
        // be compared with record names in a group.
        const VCard::Imported imported = VCard::FromCard(VCard::Parse(card.data).front());
        // Inserting a key twice would silently replace the first card, and a duplicate on the
        // server would then go unseen. It is therefore checked before the insert.
        EXPECT_FALSE(out.contains(imported.recordName))
            << "twice: " << imported.recordName.toStdString();
        out.insert(imported.recordName, card.data);
    }
    return out;
}

// Each test gets a new fixture object, and so a server and an address book of its own. No card
// left by one test can reach another.
struct SyncTest : ::testing::Test {
    // Optional, because the fixture object is built before SetUp() can tell whether Radicale is
    // installed.
    std::optional<RadicaleServer> server;
    CardDav::AddressBook book;

    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so the bodies may use *server
        // without checking it.
        if (!RadicaleServer::Installed())
            GTEST_SKIP() << "radicale is not installed (scripts/setup installs it)";
        server.emplace();
        QtHttp http(5000);
        CardDav::Client client(http, AccountOf(*server));
        // The ampersand is deliberate: it has to be escaped in the XML that creates the book and
        // unescaped in the answer that lists it, and the discovery test compares the whole name.
        book = client.Make(QStringLiteral("Friends & Family"));
    }
};

// Discovery starts from the server's address alone and must arrive at the URL that creating the
// book gave. The same test covers the accounts that are turned down, by the server or before a
// request is made.
TEST_F(SyncTest, DiscoveryFindsTheAddressBooksWithTheirNames)
{
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(*server));
    const QList<CardDav::AddressBook> books = client.Discover();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].name, QStringLiteral("Friends & Family"));
    EXPECT_EQ(books[0].url, book.url);
    EXPECT_TRUE(books[0].syncToken);

    CardDav::Account wrong = AccountOf(*server);
    wrong.password = QStringLiteral("guess");
    CardDav::Client refused(http, wrong);
    try {
        refused.Discover();
        // FAIL() records the failure and returns from the test; it throws no RolvikError, so the
        // handler below cannot take it for the expected refusal.
        FAIL() << "a wrong password was taken";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("does not accept the user name and "
                                                       "password")))
            << e.message().toStdString();
        // The wrong password is a word that the message would not hold otherwise, so finding it
        // would mean the error text repeats the user's password.
        EXPECT_FALSE(e.message().contains(QLatin1String("guess")));
    }
    // Plain http only with the user's leave, and only to this machine.
    for (const auto& [address, allow] :
         {std::pair{server->Url(), false}, std::pair{QStringLiteral("http://example.org/"), true},
          std::pair{QStringLiteral("ftp://127.0.0.1/"), true}}) {
        CardDav::Account account = AccountOf(*server);
        account.server = address;
        account.allowHttp = allow;
        EXPECT_THROW(CardDav::Client(http, account), RolvikError) << address.toStdString();
    }
}

// The server starts with one card and the folder with two records, with no name in common, so a
// first sync has to send two, fetch one and find no conflict.
TEST_F(SyncTest, TheFirstSyncMergesBothWaysAndTheNextChangesNothing)
{
    // A card another program put there, with a photo and a UID of its own.
    const QByteArray photo = MakeJpeg(12, 9, {20, 120, 220});
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(*server));
    // The number is marked CELL and is therefore expected in HPN below. A TEL without a type lands
    // in PN, as the test of the unreadable photo shows.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Ola Nordmann\r\n"
                            "N:Nordmann;Ola;;;\r\nTEL;TYPE=CELL:+47 900 00 000\r\n"
                            "PHOTO;ENCODING=b;TYPE=JPEG:" +
                            photo.toBase64() + "\r\nEND:VCARD\r\n";
    ASSERT_TRUE(client.Put(book.url + QStringLiteral("phone-1.vcf"), card, {}).Ok());

    Folder a;
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "+47 911"),
           MakeJpeg(10, 8));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed")));
    a.Link(*server, book);
    const Sync::Report first = a.Run(*server);
    // The sync sends only what the server lacks. The card that is already there must not come back
    // among the sent ones.
    EXPECT_EQ(first.sent, (QStringList{"Mia Strand", "Zed"}));
    EXPECT_EQ(first.received, QStringList{"Ola Nordmann"});
    EXPECT_TRUE(first.conflicts.isEmpty()) << first.Text().toStdString();
    const auto olaPhoto = a.paths.ExistingPhotoFile(kGroup, QStringLiteral("Ola Nordmann"));
    ASSERT_TRUE(olaPhoto);
    // Compared byte for byte: a received photo is stored as it came, not decoded and encoded
    // again.
    EXPECT_EQ(Photos::ReadFile(*olaPhoto), photo);
    EXPECT_EQ(IniFile(a.paths.GroupFile(kGroup)).ReadString("Ola Nordmann", "HPN", {}),
              QStringLiteral("+47 900 00 000"));
    EXPECT_EQ(ServerCards(*server, book.url).keys(),
              (QStringList{"Mia Strand", "Ola Nordmann", "Zed"}));

    // Keeps the file's raw bytes, so that the second sync is shown to leave the file alone and not
    // merely to write equal records.
    const QByteArray groupBefore = a.dir.Read(QStringLiteral("MyID/Friends.dat"));
    const Sync::Report second = a.Run(*server);
    EXPECT_TRUE(second.sent.isEmpty() && second.received.isEmpty() &&
                second.deletedHere.isEmpty() && second.deletedThere.isEmpty())
        << second.Text().toStdString();
    // A count of one also rules out a full listing or a fetch of cards that have not changed.
    EXPECT_EQ(second.requests, 1); // one sync-collection report
    EXPECT_EQ(a.dir.Read(QStringLiteral("MyID/Friends.dat")), groupBefore);
    // The password is in no file of ours.
    for (const QString& file : a.dir.Tree()) {
        // Tree() marks folders with a trailing slash; only the other entries can be read.
        if (!file.endsWith(QLatin1Char('/'))) {
            EXPECT_FALSE(a.dir.Read(file).contains(RadicaleServer::Password().toUtf8()))
                << file.toStdString();
        }
    }
}

TEST_F(SyncTest, TwoFoldersStayInStepThroughTheServerPhotosAndAll)
{
    // Two folders stand for two devices. They share nothing but the server, and each keeps its own
    // state of what it last saw there.
    Folder a, b;
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "+47 911"),
           MakeJpeg(10, 8));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed"), "1"));
    a.Save(QStringLiteral("Ann Lee"), Person(QStringLiteral("Ann Lee"), "2"));
    a.Link(*server, book);
    b.Link(*server, book);
    // A has to run first: it puts the three cards on the server, and B then fetches them. The
    // other way round B would find an empty book.
    a.Run(*server);
    b.Run(*server);
    EXPECT_EQ(b.Contents(), a.Contents());

    // A change (a new photo too), an addition and a removal on A arrive on B.
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "+47 922"),
           MakeJpeg(14, 10, {1, 2, 3}));
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo"), "3"), MakeJpeg(9, 9));
    // Saves and removals touch only the folder. The server learns of them when A syncs, and B only
    // in its own run after that.
    Records::Remove(a.paths, kGroup, QStringLiteral("Zed"));
    const Sync::Report sentA = a.Run(*server);
    // Bo comes after Mia Strand, so the report does not sort its names: Mia's record was in the
    // group already and Bo's was added later. The keys of ServerCards(), by contrast, come sorted.
    EXPECT_EQ(sentA.sent, (QStringList{"Mia Strand", "Bo"}));
    EXPECT_EQ(sentA.deletedThere, QStringList{"Zed"});
    const Sync::Report gotB = b.Run(*server);
    EXPECT_EQ(gotB.deletedHere, QStringList{"Zed"});
    EXPECT_EQ(gotB.received.size(), 2);
    // Comparing the whole contents covers what the count above leaves open: which two records
    // came, with which fields and photos.
    EXPECT_EQ(b.Contents(), a.Contents());

    // And back: B changes Ann, removes Mia's photo, removes Bo.
    b.Save(QStringLiteral("Ann Lee"), Person(QStringLiteral("Ann Lee"), "22"));
    Records::RemovePhoto(b.paths, kGroup, QStringLiteral("Mia Strand"));
    Records::Remove(b.paths, kGroup, QStringLiteral("Bo"));
    b.Run(*server);
    // B's run has to come before this one, or A would find the server as it left it and the
    // contents would differ.
    const Sync::Report gotA = a.Run(*server);
    EXPECT_EQ(b.Contents(), a.Contents());
    EXPECT_FALSE(a.paths.ExistingPhotoFile(kGroup, QStringLiteral("Mia Strand")));
    // The photo taken away by the other side is a change the report shows.
    EXPECT_TRUE(gotA.Text().contains(QLatin1String("Mia Strand: the server's card has no photo")))
        << gotA.Text().toStdString();
    EXPECT_EQ(ServerCards(*server, book.url).keys(), (QStringList{"Ann Lee", "Mia Strand"}));
}

// A card changed by another program with a photo that does not decode: the change lands, our
// photo stays, and the report says why.
TEST_F(SyncTest, ACardWithAnUnreadablePhotoLeavesOursInPlace)
{
    Folder a;
    const QByteArray photo = MakeJpeg(10, 8);
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "1"), photo);
    a.Link(*server, book);
    a.Run(*server);
    // The state file tells where the sync put Mia's card, with the UID and the ETag it had then.
    // The edit below needs all three to pass for a change to that card and not for a new one.
    const Sync::State state = Sync::State::Load(SyncLinks::StateFile(a.paths, a.link.id));
    ASSERT_EQ(state.cards.size(), 1u);
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(*server));
    ASSERT_TRUE(client
                    .Put(state.cards[0].url,
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + state.cards[0].uid.toUtf8() +
                             "\r\nFN:Mia\r\nTEL:2\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/AAAA\r\n"
                             "END:VCARD\r\n",
                         state.cards[0].etag)
                    .Ok());
    // The card counts as received although its photo could not be used; the new number in PN
    // proves that the rest of the change was taken.
    const Sync::Report report = a.Run(*server);
    EXPECT_EQ(report.received, QStringList{"Mia"});
    EXPECT_EQ(IniFile(a.paths.GroupFile(kGroup)).ReadString("Mia", "PN", {}), QStringLiteral("2"));
    const auto kept = a.paths.ExistingPhotoFile(kGroup, QStringLiteral("Mia"));
    ASSERT_TRUE(kept);
    // The old photo must keep its bytes. An unreadable photo is handled differently from a card
    // with no photo, which takes ours away in the two-folder test.
    EXPECT_EQ(Photos::ReadFile(*kept), photo);
    ASSERT_EQ(report.notes.size(), 1) << report.Text().toStdString();
    // The note must name the card's address, so that the user can tell which card on the server
    // holds the bad photo.
    EXPECT_TRUE(report.notes[0].contains(state.cards[0].url)) << report.notes[0].toStdString();
}

// Both folders first agree on "1", then each changes the same field. Neither value can be chosen
// without losing the other, so both must survive.
TEST_F(SyncTest, AContactChangedOnBothSidesIsKeptTwiceAndReported)
{
    Folder a, b;
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "1"));
    a.Link(*server, book);
    b.Link(*server, book);
    a.Run(*server);
    b.Run(*server);
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "from A"));
    b.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "from B"));
    // A's change reaches the server first. B then finds a card that differs from the one it knew
    // as well as an edit of its own, and so B is the side that reports the conflict.
    a.Run(*server);
    const Sync::Report report = b.Run(*server);
    ASSERT_EQ(report.conflicts.size(), 1) << report.Text().toStdString();
    EXPECT_TRUE(report.Text().contains(
        QLatin1String("the server's version is kept as \"Mia Strand (from server)\"")));
    const IniFile groupB(b.paths.GroupFile(kGroup));
    // The folder that finds the conflict keeps its own version under the old name; the server's
    // version becomes a record of its own with a suffix.
    EXPECT_EQ(groupB.ReadString("Mia Strand", "PN", {}), QStringLiteral("from B"));
    EXPECT_EQ(groupB.ReadString("Mia Strand (from server)", "PN", {}), QStringLiteral("from A"));
    // A had no conflict to settle. This run brings it B's outcome, both the version under the old
    // name and the copy, so B must have sent both to the server.
    a.Run(*server);
    EXPECT_EQ(a.Contents(), b.Contents());
    EXPECT_EQ(ServerCards(*server, book.url).size(), 2);
}

// A removal against an edit is settled for the edit, whichever side made it. Mia tests the edit
// made here, Zed the edit made on the server.
TEST_F(SyncTest, AContactRemovedOnOneSideAndChangedOnTheOtherIsKept)
{
    Folder a, b;
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "1"));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed"), "1"));
    a.Link(*server, book);
    b.Link(*server, book);
    a.Run(*server);
    b.Run(*server);
    // Mia: removed on A (so on the server), changed on B. Zed: changed on A, removed on B.
    Records::Remove(a.paths, kGroup, QStringLiteral("Mia"));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed"), "changed on A"));
    // After this run the server has lost Mia's card and holds A's Zed. B then meets each as a
    // change that contradicts its own.
    a.Run(*server);
    b.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "changed on B"));
    Records::Remove(b.paths, kGroup, QStringLiteral("Zed"));
    const Sync::Report report = b.Run(*server);
    // Both cases count as conflicts although nothing is left in two versions: one side's removal
    // was overruled, and the user should hear of it.
    EXPECT_EQ(report.conflicts.size(), 2) << report.Text().toStdString();
    const IniFile groupB(b.paths.GroupFile(kGroup));
    EXPECT_EQ(groupB.ReadString("Mia", "PN", {}), QStringLiteral("changed on B"));
    EXPECT_EQ(groupB.ReadString("Zed", "PN", {}), QStringLiteral("changed on A"));
    a.Run(*server);
    EXPECT_EQ(a.Contents(), b.Contents());
    // Mia is on the server again, so B did not just keep its record but sent it anew after the
    // removal there.
    EXPECT_EQ(ServerCards(*server, book.url).keys(), (QStringList{"Mia", "Zed"}));
}

// The link follows its group through a rename, with every card kept under its UID; a group
// removed is never taken for one emptied.
TEST_F(SyncTest, TheLinkFollowsARenamedGroupAndARemovedGroupIsNotSynced)
{
    Folder a;
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "1"));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed"), "2"));
    a.Link(*server, book);
    a.Run(*server);
    // Holds the full card texts by name, so the comparisons below would notice a card that was
    // rewritten as well as one that was added or removed.
    const QMap<QString, QByteArray> cards = ServerCards(*server, book.url);
    Groups::RenameGroup(a.paths, kGroup, QStringLiteral("Pals"));
    EXPECT_FALSE(SyncLinks::OfGroup(a.paths, kGroup));
    const auto link = SyncLinks::OfGroup(a.paths, QStringLiteral("Pals"));
    ASSERT_TRUE(link);
    // The same id means the same state file. With a new id the sync would know none of the cards
    // and treat the renamed group as one never synced.
    EXPECT_EQ(link->id, a.link.id);
    // The folder's copy still names the old group, which no longer exists, so it has to be
    // replaced by the stored link before the next run.
    a.link = *link;
    const Sync::Report renamed = a.Run(*server);
    EXPECT_TRUE(renamed.sent.isEmpty() && renamed.deletedThere.isEmpty() &&
                renamed.received.isEmpty())
        << renamed.Text().toStdString();
    EXPECT_EQ(ServerCards(*server, book.url), cards);

    Groups::RemoveGroupFile(a.paths, QStringLiteral("Pals"));
    try {
        a.Run(*server);
        // ADD_FAILURE() lets the test go on, so the server's cards are still checked even when the
        // sync wrongly succeeds.
        ADD_FAILURE() << "a removed group was synced";
    } catch (const RolvikError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The group \"Pals\" no longer exists, so it was "
                                              "not synced (nothing on the server was changed)."));
    }
    // Had the missing group been read as an empty one, the sync would have taken both contacts for
    // removed here and deleted their cards.
    EXPECT_EQ(ServerCards(*server, book.url), cards);
}

TEST_F(SyncTest, AServerGoneInTheMiddleLosesNothingAndTheNextSyncFinishes)
{
    Folder a;
    // Thirty records, of which every fifth has a photo: numbers 0, 5, 10, 15, 20 and 25, six in
    // all.
    for (int i = 0; i < 30; ++i)
        a.Save(QStringLiteral("Person %1").arg(i), Person(QStringLiteral("Person %1").arg(i)),
               i % 5 ? QByteArray() : MakeJpeg(8, 8));
    a.Link(*server, book);
    const QMap<QString, QString> before = a.Contents();
    // The progress callback stops the server when the count reaches 12, so the failure falls in
    // the middle of the sending. It returns true because false would cancel the run, which ends in
    // a different way.
    EXPECT_THROW(a.Run(*server,
                       [&](int done, int) {
                           if (done == 12)
                               server->Stop();
                           return true;
                       }),
                 RolvikError);
    EXPECT_EQ(a.Contents(), before);
    // The server must come back at the same address and with the cards it had taken: the link
    // holds the book's URL, and the count of 30 below includes them.
    server->Start();
    const Sync::Report rest = a.Run(*server);
    // At most 12 of the 30 had gone when the server stopped, so at least 18 remain. Fewer than 30
    // shows that the broken run remembered what it had sent before it threw.
    EXPECT_GE(rest.sent.size(), 18);
    EXPECT_LT(rest.sent.size(), 30);
    EXPECT_EQ(a.Contents(), before);
    // Exactly 30 means no card was lost at the break and none was put there twice.
    EXPECT_EQ(ServerCards(*server, book.url).size(), 30);

    // Cancel stops the sync as cleanly; the next one goes on.
    Records::Remove(a.paths, kGroup, QStringLiteral("Person 3"));
    // With the removal above this gives eleven changes to send: ten new records and one deletion.
    for (int i = 30; i < 40; ++i)
        a.Save(QStringLiteral("Person %1").arg(i), Person(QStringLiteral("Person %1").arg(i)));
    // The callback returns false once the count reaches 4, which cancels the run. A cancelled sync
    // returns its report with a flag set, whereas a lost server throws.
    const Sync::Report cancelled = a.Run(*server, [](int done, int) { return done < 4; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_LT(cancelled.sent.size(), 10);
    a.Run(*server);
    // 30 cards, less the removed one, plus ten new ones make 39. The run before it finished what
    // the cancelled one had left.
    EXPECT_EQ(ServerCards(*server, book.url).size(), 39);
    const Sync::Report none = a.Run(*server);
    EXPECT_TRUE(none.sent.isEmpty() && none.received.isEmpty()) << none.Text().toStdString();
}

TEST_F(SyncTest, ACardTheServerRefusesIsReportedAndTheOthersGo)
{
    // Two records carrying one UID (as an imported file can give them): the server takes one
    // card per UID and refuses the second.
    Folder a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann")));
    a.Save(QStringLiteral("Ann again"), Person(QStringLiteral("Ann again")), MakeJpeg(8, 8));
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo")));
    // Written straight into the group file, since Person() and Save() give no means here to set a
    // UID.
    for (const char* record : {"Ann", "Ann again"})
        IniFile(a.paths.GroupFile(kGroup)).WriteString(record, "UID", "one-uid");
    a.Link(*server, book);
    const Sync::Report report = a.Run(*server);
    // Ann is sent first and takes the UID, so the server refuses "Ann again". Bo comes after the
    // refusal and must still go.
    EXPECT_EQ(report.sent, (QStringList{"Ann", "Bo"}));
    ASSERT_EQ(report.refused.size(), 1);
    // The line begins with the record's name and the server's status, 409 Conflict. A refused card
    // goes into its own list, not among the conflicts.
    EXPECT_TRUE(report.refused[0].startsWith(QLatin1String("Ann again: status 409")))
        << report.refused[0].toStdString();
    EXPECT_TRUE(report.Text().contains(QLatin1String("Refused by the server: 1")));
    // Refused again, never lost, on the next sync.
    EXPECT_EQ(a.Run(*server).refused.size(), 1);
    // The refused record and its photo stay in the folder, so the user can still mend it.
    EXPECT_TRUE(a.paths.ExistingPhotoFile(kGroup, QStringLiteral("Ann again")));
}

// Runs a tool with its arguments; gives its standard output, failing the test when it fails.
QByteArray Tool(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    // The input is written at once and the channel then closed, so a tool that reads its standard
    // input meets the end of it instead of waiting for more.
    p.write(input);
    p.closeWriteChannel();
    // A run longer than two minutes counts as failed, like a non-zero exit. ADD_FAILURE() is used
    // because FAIL() returns without a value, which a function that returns a QByteArray cannot
    // do.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// vdirsyncer (another CardDAV client) syncs the address book to a folder, and khard lists there
// exactly our records; a card put in that folder by hand reaches us through both syncs.
TEST_F(SyncTest, VdirsyncerAndKhardSeeExactlyOurRecordsAndTheirCardsReachUs)
{
    // Checked before any data is made, so a machine that lacks either tool leaves the test early.
    for (const char* tool : {"/usr/bin/vdirsyncer", "/usr/bin/khard"})
        if (!QFileInfo::exists(QLatin1String(tool)))
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    Folder a;
    a.Save(QStringLiteral("Mia Strand"), Person(QStringLiteral("Mia Strand"), "+47 911"),
           MakeJpeg(10, 8));
    // Semicolons and commas separate values in a vCard and have to be escaped in a name; the
    // letters outside ASCII test the encoding. Another program has to read all of it back.
    a.Save(QStringLiteral("Zoë; Ødegård, Jr."), Person(QStringLiteral("Zoë; Ødegård, Jr."), "12"));
    // This record has no name of its own, so its card must carry the record's name instead. The
    // expected list below makes the same exception.
    a.Save(QStringLiteral("Record only"), Person({}, "34"));
    a.Link(*server, book);
    a.Run(*server);

    QTemporaryDir dir;
    const QString contacts = dir.filePath(QStringLiteral("contacts"));
    QDir().mkpath(contacts);
    QDir().mkpath(dir.filePath(QStringLiteral("status")));
    const QString config = dir.filePath(QStringLiteral("vdirsyncer.conf"));
    QFile vconf(config);
    ASSERT_TRUE(vconf.open(QIODevice::WriteOnly));
    // The several-argument form of arg() fills all places in one pass, so a percent sign in a path
    // or URL is not taken for another placeholder.
    vconf.write(
        QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n"
                       "[pair contacts]\na = \"local\"\nb = \"remote\"\n"
                       "collections = null\n\n"
                       "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                       "fileext = \".vcf\"\n\n"
                       "[storage remote]\ntype = \"carddav\"\nurl = \"%3\"\n"
                       "username = \"%4\"\npassword = \"%5\"\n")
            .arg(dir.path(), contacts, book.url, RadicaleServer::User(), RadicaleServer::Password())
            .toUtf8());
    // Closing writes out what is still buffered; the tool is a separate process and reads the file
    // from disk.
    vconf.close();
    const QString khard = dir.filePath(QStringLiteral("khard.conf"));
    QFile kconf(khard);
    ASSERT_TRUE(kconf.open(QIODevice::WriteOnly));
    kconf.write(QStringLiteral("[addressbooks]\n[[book]]\npath = %1/\n\n[general]\n"
                               "debug = no\ndefault_action = list\neditor = /bin/true\n"
                               "merge_editor = /bin/true\n\n[contact table]\n"
                               "display = formatted_name\nshow_uids = yes\n"
                               "sort = formatted_name\n\n[vcard]\nskip_unparsable = no\n")
                    .arg(contacts)
                    .toUtf8());
    kconf.close();
    const QString vdirsyncer = QStringLiteral("/usr/bin/vdirsyncer");
    // The two lines of "y" wait on standard input for the questions discovery may ask, since
    // nobody is there to answer them.
    Tool(vdirsyncer,
         {QStringLiteral("-c"), config, QStringLiteral("discover"), QStringLiteral("contacts")},
         "y\ny\n");
    Tool(vdirsyncer, {QStringLiteral("-c"), config, QStringLiteral("sync")});

    // khard: every record by its name and UID, and its phone.
    QStringList listed =
        QString::fromUtf8(Tool(QStringLiteral("/usr/bin/khard"),
                               {QStringLiteral("-c"), khard, QStringLiteral("list"),
                                QStringLiteral("--parsable")}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    listed.sort();
    QStringList ours;
    // Builds the rows khard should print: UID, name and address book, with tabs between them.
    // These records have no UID of their own, so CardUid() works out the one their cards carry,
    // and "book" is the section name in khard's configuration.
    for (const QString& record : IniFile(a.paths.GroupFile(kGroup)).ReadSections())
        ours << VCard::CardUid(kGroup, record, {}) + QLatin1Char('\t') +
                    (record == QLatin1String("Record only")
                         ? record
                         : IniFile(a.paths.GroupFile(kGroup)).ReadString(record, "Name", {})) +
                    QStringLiteral("\tbook");
    // Both lists are sorted the same way, since khard's order is by name and ours is the group
    // file's.
    ours.sort();
    EXPECT_EQ(listed, ours);
    QStringList phones =
        QString::fromUtf8(Tool(QStringLiteral("/usr/bin/khard"),
                               {QStringLiteral("-c"), khard, QStringLiteral("phone"),
                                QStringLiteral("--parsable")}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    phones.sort();
    // Sorted as text, not as numbers: the plus sign comes before the digits, so "+47 911" stands
    // first.
    EXPECT_EQ(phones, (QStringList{"+47 911\tMia Strand\tvoice", "12\tZoë; Ødegård, Jr.\tvoice",
                                   "34\tRecord only\tvoice"}));

    // A card put in khard's folder by hand goes up with vdirsyncer and comes down to us.
    QFile card(contacts + QStringLiteral("/by-hand.vcf"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:by-hand\r\nFN:Kari Hand\r\nN:Hand;Kari;;;\r\n"
               "TEL;TYPE=CELL:+47 955\r\nEND:VCARD\r\n");
    // Must be closed before vdirsyncer runs, or the tool might find an incomplete card.
    card.close();
    Tool(vdirsyncer, {QStringLiteral("-c"), config, QStringLiteral("sync")});
    // The card has taken two steps: vdirsyncer carried it from its folder to the server, and this
    // run carries it from there to us.
    const Sync::Report report = a.Run(*server);
    EXPECT_EQ(report.received, QStringList{"Kari Hand"});
    EXPECT_EQ(IniFile(a.paths.GroupFile(kGroup)).ReadString("Kari Hand", "HPN", {}),
              QStringLiteral("+47 955"));
}

// The HTTP seam's guards: a server that never answers, one that answers without end, and one
// whose certificate does not verify each fail with the server's name and the reason.
TEST(SyncHttp, NoAnswerAnEndlessAnswerAndAnUnverifiedCertificateFailClearly)
{
    // Nothing is connected to the silent server's signals. A client can connect to it and send its
    // request, but no answer ever comes.
    QTcpServer silent, endless;
    silent.listen(QHostAddress::LocalHost);
    endless.listen(QHostAddress::LocalHost);
    QObject::connect(&endless, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = endless.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // Promises and sends 100000 bytes, twice the limit of 50000 that the client below is
            // given.
            socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 100000\r\n\r\n" +
                          QByteArray(100000, 'x'));
        });
    });
    // The first number is the longest silence in milliseconds, the second the largest answer in
    // bytes. Both are small, so that the test runs into them quickly.
    QtHttp http(300, 50000);
    // Gives the error's text, or a null string when the request succeeds. A request that wrongly
    // succeeds therefore shows up as a mismatch with the expected message.
    const auto failure = [&](const QString& url) {
        try {
            http.Send({"PROPFIND", url, {}, "<d:propfind xmlns:d=\"DAV:\"/>"});
        } catch (const RolvikError& e) {
            return e.message();
        }
        return QString();
    };
    // A server that took the whole request (a listing's, which has a body) is given five
    // silences to begin its answer.
    EXPECT_EQ(failure(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())),
              QStringLiteral("The server 127.0.0.1 cannot be reached: no answer within 1.5 "
                             "seconds."));
    QTcpServer busy; // takes the request, works on it for longer than a silence, then answers
    busy.listen(QHostAddress::LocalHost);
    QObject::connect(&busy, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = busy.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // 800 ms is longer than one silence of 300 ms but shorter than the five that are
            // granted before an answer begins, so this request must succeed.
            QTimer::singleShot(800, socket, [socket] {
                socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 2\r\n\r\nok");
            });
        });
    });
    EXPECT_EQ(http.Send({"PROPFIND",
                         QStringLiteral("http://127.0.0.1:%1/").arg(busy.serverPort()),
                         {},
                         "<d:propfind xmlns:d=\"DAV:\"/>"})
                  .body,
              "ok");
    EXPECT_EQ(failure(QStringLiteral("http://127.0.0.1:%1/").arg(endless.serverPort())),
              QStringLiteral("The server 127.0.0.1 cannot be reached: its answer is larger "
                             "than 50000 bytes."));

    // A server that drips a byte every 100 ms, for ever: every byte is a sign of life, and the
    // request still ends once the whole of it has taken too long.
    QTcpServer dripping;
    dripping.listen(QHostAddress::LocalHost);
    QTimer drip;
    // The sockets belong to the server that accepted them and live as long as it does, so the
    // timer can keep using these plain pointers.
    QList<QTcpSocket*> drinking;
    QObject::connect(&dripping, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = dripping.nextPendingConnection();
        // The header goes out at once and promises 100000 bytes. At one byte every 100 ms that
        // would take 10000 seconds, so the answer cannot complete during the test.
        socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 100000\r\n\r\n");
        drinking << socket;
    });
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (QTcpSocket* socket : drinking)
            socket->write("x");
    });
    drip.start(100);
    // The third number limits the whole request, here to 1500 ms. A byte every 100 ms stays well
    // within the silence of 300 ms, so this limit alone can end the request.
    QtHttp trickled(300, 50000, 1500);
    QElapsedTimer clock;
    clock.start();
    try {
        trickled.Send({"PROPFIND",
                       QStringLiteral("http://127.0.0.1:%1/").arg(dripping.serverPort()),
                       {},
                       {}});
        ADD_FAILURE() << "a dripping answer never ended";
    } catch (const RolvikError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The server 127.0.0.1 cannot be reached: no whole "
                                              "answer within 1.5 seconds."));
    }
    // Leaves 2.5 seconds above the limit for a slow machine, yet still shows that the request
    // ended.
    EXPECT_LT(clock.elapsed(), 4000);

    // Cancel acts while a request waits, within a fraction of a second, however patient the
    // seam is.
    QtHttp patientOne(60000);
    clock.restart();
    try {
        // The last member is asked again and again while the request waits, and true gives it up.
        // Here that happens after 300 ms, and the check below allows one more second to notice it.
        patientOne.Send({"PROPFIND",
                         QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()),
                         {},
                         {},
                         [&clock] { return clock.elapsed() > 300; }});
        ADD_FAILURE() << "not cancelled";
    } catch (const RolvikError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The request to 127.0.0.1 was cancelled."));
    }
    EXPECT_LT(clock.elapsed(), 1300);

    // A TLS server with a certificate of its own making (Python's, with one from openssl).
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/openssl")))
        GTEST_SKIP() << "openssl is not installed";
    // From here on the test needs a real TLS handshake. The cases above have already run when a
    // missing openssl ends the test early.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem")),
                  cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // The certificate signs itself, so no authority vouches for it. The option -nodes leaves the
    // key without a passphrase, which Python would otherwise ask for.
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    QProcess tls;
    // Port 0 lets the system pick a free port, and the script prints it, flushed at once, when the
    // socket already listens. The key is argument 1 and the certificate argument 2, which is why
    // load_cert_chain names them in reverse.
    tls.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import http.server, ssl, sys\n"
             "s = http.server.HTTPServer(('127.0.0.1', 0), http.server.BaseHTTPRequestHandler)\n"
             "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[2], "
             "sys.argv[1])\n"
             "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
             "print(s.server_address[1], flush=True)\n"
             "s.handle_request()\n"),
         key, cert});
    // The port line is the sign that the server is ready; connecting earlier could fail for a
    // reason that has nothing to do with the certificate.
    ASSERT_TRUE(tls.waitForReadyRead(10000));
    const int port = tls.readLine().trimmed().toInt();
    // Ten seconds of silence are allowed, so that a slow start of the handshake does not end in a
    // timeout message instead of the certificate's.
    QtHttp patient(10000);
    try {
        patient.Send({"PROPFIND", QStringLiteral("https://127.0.0.1:%1/").arg(port), {}, {}});
        ADD_FAILURE() << "an unverified certificate was accepted";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QLatin1String("The certificate of the server 127.0.0.1 does not "
                                                 "verify, so nothing was sent to it: ")))
            << e.message().toStdString();
        // The reason comes from the TLS library, and the wording is spelled with or without the
        // hyphen, so either is accepted.
        EXPECT_TRUE(e.message().contains(QLatin1String("self signed"), Qt::CaseInsensitive) ||
                    e.message().contains(QLatin1String("self-signed"), Qt::CaseInsensitive))
            << e.message().toStdString();
    }
    // The process is ended and waited for here, so the QProcess is not destroyed while it still
    // runs.
    tls.kill();
    tls.waitForFinished();
}

// Answers scripted by the test.
class ScriptedHttp : public Http
{
  public:
    // Used up from the front, one for each request, whatever the request asks. The order of the
    // script must therefore match the order in which the sync sends its requests.
    std::vector<HttpReply> replies;
    std::vector<HttpRequest> sent;
    HttpReply Send(const HttpRequest& request) override
    {
        // Noted before the answer is looked up, so a request that finds no answer is still on
        // record.
        sent.push_back(request);
        // An unexpected extra request fails at once with an error and does not hang or get an
        // empty answer.
        if (replies.empty())
            throw RolvikError(QStringLiteral("no answer"));
        HttpReply r = replies.front();
        replies.erase(replies.begin());
        return r;
    }
};

// The link and account the scripted answers play a server for.
SyncLinks::Link ScriptedLink()
{
    // The id is fixed and the link is not registered with SyncLinks::Add(). Sync::Run() takes the
    // link it is given, and the same id lets a later run find the state of the one before.
    return {QStringLiteral("1"),
            kGroup,
            QStringLiteral("https://dav.example.org/"),
            QStringLiteral("mia"),
            QStringLiteral("https://dav.example.org/mia/book/"),
            {},
            false};
}

CardDav::Account ScriptedAccount()
{
    // Plain http is not allowed here and not needed: the scripted addresses are https, and no
    // connection is made.
    return {QStringLiteral("https://dav.example.org/"), QStringLiteral("mia"), QStringLiteral("pw"),
            false};
}

TEST(SyncAnswers, AnAnswerThatIsNotXmlOrNotAVCardEmptiesNothing)
{
    Folder a;
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "1"));
    a.link = ScriptedLink();
    // Taken before both runs, so the last check covers the failed sync as well as the one that
    // succeeds.
    const QByteArray before = a.dir.Read(QStringLiteral("MyID/Friends.dat"));
    ScriptedHttp http;
    // The XML breaks off inside the first entry. Read as a listing without cards it could pass for
    // an emptied book, so it has to be an error.
    http.replies.push_back({207, {}, "<multistatus xmlns=\"DAV:\"><response><href>"});
    CardDav::Client client(http, ScriptedAccount());
    try {
        Sync::Run(a.paths, a.link, client);
        FAIL();
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("https://dav.example.org/mia/book/")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("not valid XML")));
    }
    // A listing that names a card whose text is not a vCard: reported with its address.
    http.replies = {
        {207,
         {},
         "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token><d:response>"
         "<d:href>/mia/book/x.vcf</d:href><d:propstat><d:prop><d:getetag>\"1\""
         "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
         "</d:response></d:multistatus>"},
        {207,
         {},
         "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
         "<d:response><d:href>/mia/book/x.vcf</d:href><d:propstat><d:prop><d:getetag>"
         "\"1\"</d:getetag><c:address-data>not a card</c:address-data></d:prop>"
         "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
         "</d:multistatus>"},
        {201, {{"etag", "\"2\""}}, {}},
        {207,
         {},
         "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t2</d:sync-token></d:multistatus>"}};
    // The script holds, in order, a listing that names x.vcf, its fetch with a text that is no
    // vCard, the 201 for Mia's card, and an empty listing with token t2. The unreadable card must
    // not keep Mia from being sent.
    const Sync::Report report = Sync::Run(a.paths, a.link, client);
    ASSERT_EQ(report.notes.size(), 1);
    EXPECT_TRUE(report.notes[0].contains(QLatin1String("https://dav.example.org/mia/book/x.vcf")))
        << report.notes[0].toStdString();
    EXPECT_EQ(report.sent, QStringList{"Mia"});
    EXPECT_EQ(a.dir.Read(QStringLiteral("MyID/Friends.dat")), before);
}

// Scripted answers of a sync: the sync-collection listing of one card, then its fetch.
std::vector<HttpReply> OneCardChanged(const char* etag, const QByteArray& card)
{
    // One argument gives both the ETag and the sync token: "1" makes the quoted ETag and the token
    // t1. The ETag is the same in the listing and in the fetch, as it would be for a card that
    // does not change between them.
    const QByteArray tag = "<d:getetag>\"" + QByteArray(etag) + "\"</d:getetag>";
    // The card's text is escaped before it goes into the XML, since an ampersand or angle bracket
    // in it would break the answer.
    return {{207,
             {},
             "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t" + QByteArray(etag) +
                 "</d:sync-token><d:response><d:href>/mia/book/x.vcf</d:href><d:propstat><d:prop>" +
                 tag +
                 "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                 "</d:multistatus>"},
            {207,
             {},
             "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
             "<d:response><d:href>/mia/book/x.vcf</d:href><d:propstat><d:prop>" +
                 tag + "<c:address-data>" + QString::fromUtf8(card).toHtmlEscaped().toUtf8() +
                 "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                 "</d:response></d:multistatus>"}};
}

// A contact whose name cannot be a file's ("AC/DC") gets a photo from the server: it takes a name
// a photo can have, as an import gives it, and the sync goes on instead of failing for good.
TEST(SyncAnswers, AContactWhoseNameCannotBeAFileTakesAPhotoUnderANameThatCan)
{
    Folder a;
    Groups::CreateGroupFile(a.paths, kGroup);
    a.link = ScriptedLink();
    // The END line is left off on purpose, so that the second version can add a photo before it.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:AC/DC\r\nN:;AC/DC;;;\r\n";
    ScriptedHttp http;
    http.replies = OneCardChanged("1", card + "END:VCARD\r\n");
    CardDav::Client client(http, ScriptedAccount());
    // The first version has no photo, so the name with a slash can stay as the section's name.
    // Only the photo makes a file name necessary.
    Sync::Run(a.paths, a.link, client);
    ASSERT_TRUE(IniFile(a.paths.GroupFile(kGroup)).SectionExists(QStringLiteral("AC/DC")));

    const QByteArray photo = MakeJpeg(8, 8);
    // The new ETag is what tells the sync that the card changed; UID and address stay the same, so
    // the existing contact is updated.
    http.replies = OneCardChanged("2", card + "PHOTO;ENCODING=b;TYPE=JPEG:" + photo.toBase64() +
                                           "\r\nEND:VCARD\r\n");
    const Sync::Report report = Sync::Run(a.paths, a.link, client);
    const IniFile group(a.paths.GroupFile(kGroup));
    // The section is renamed, not copied, so exactly one remains. The contact's real name with its
    // slash is kept in the Name field.
    EXPECT_EQ(group.ReadSections(), QStringList{QStringLiteral("AC_DC")});
    EXPECT_EQ(group.ReadString(QStringLiteral("AC_DC"), QStringLiteral("Name"), {}),
              QStringLiteral("AC/DC"));
    EXPECT_EQ(a.dir.Read(QStringLiteral("Photos/Friends/AC_DC.jpg")), photo);
    // The one note tells the user that the record now has another name.
    EXPECT_EQ(report.notes.size(), 1);
    // The next sync knows the contact under its new name: nothing to send, nothing twice.
    http.replies = {{207,
                     {},
                     "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t3</d:sync-token>"
                     "</d:multistatus>"}};
    // An empty answer to a sync-collection report means that nothing changed, not that the cards
    // are gone. The script holds no further answer, so an attempt to send the renamed contact
    // would throw.
    const Sync::Report next = Sync::Run(a.paths, a.link, client);
    EXPECT_TRUE(next.sent.isEmpty());
    EXPECT_EQ(group.ReadSections(), QStringList{QStringLiteral("AC_DC")});
}

// A listing that names a card on another server: nothing can ever be sent there, so the card is
// left out (and said once) instead of blocking every sync after an edit.
TEST(SyncAnswers, ACardListedOnAnotherServerIsLeftOutAndSaidOnce)
{
    Folder a;
    Groups::CreateGroupFile(a.paths, kGroup);
    a.link = ScriptedLink();
    ScriptedHttp http;
    const QByteArray listing =
        "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token><d:response>"
        "<d:href>https://evil.example.com/x.vcf</d:href><d:propstat><d:prop><d:getetag>\"1\""
        "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
        "</d:multistatus>";
    // The second answer holds a complete, valid card, so a record would appear in the group if the
    // address were accepted. What keeps it out must be the address, not a fault in the card.
    http.replies = {{207, {}, listing},
                    {207,
                     {},
                     "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                     "<d:response><d:href>https://evil.example.com/x.vcf</d:href><d:propstat>"
                     "<d:prop><d:getetag>\"1\"</d:getetag><c:address-data>BEGIN:VCARD\r\n"
                     "VERSION:3.0\r\nFN:Eve\r\nN:;Eve;;;\r\nEND:VCARD\r\n</c:address-data>"
                     "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                     "</d:multistatus>"}};
    CardDav::Client client(http, ScriptedAccount());
    const Sync::Report report = Sync::Run(a.paths, a.link, client);
    ASSERT_EQ(report.notes.size(), 1);
    EXPECT_TRUE(report.notes[0].contains(QLatin1String("evil.example.com/x.vcf")))
        << report.notes[0].toStdString();
    EXPECT_TRUE(IniFile(a.paths.GroupFile(kGroup)).ReadSections().isEmpty());
    // Looks at the requests themselves: each one, with the account's login on it, must have gone
    // to the account's own server.
    for (const HttpRequest& r : http.sent)
        EXPECT_TRUE(r.url.startsWith(QLatin1String("https://dav.example.org/")))
            << r.url.toStdString();
}

// An answer of millions of tiny elements (well under the size cap) is read within a memory
// bound: elements no client reads are not kept, and more elements than any address book's
// listing holds are refused in words.
TEST(SyncAnswers, AnAnswerOfMillionsOfTinyElementsStaysWithinABound)
{
    const QString book = QStringLiteral("https://dav.example.org/mia/book/");
    QByteArray unread = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/mia/book/a.vcf"
                        "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>";
    // Three million unknown elements of 4 bytes make about 12 MB. They are more than the limit of
    // 2000000, so this answer passes only if elements that are not read do not count.
    unread += QByteArray("<x/>").repeated(3'000'000);
    unread += "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
              "</d:multistatus>";
    QByteArray known = "<d:multistatus xmlns:d=\"DAV:\">";
    // These elements are ones the client does read, and 2100000 of them are just over the limit.
    known += QByteArray("<d:href/>").repeated(2'100'000);
    known += "</d:multistatus>";
    ScriptedHttp http;
    http.replies = {{207, {}, unread}, {207, {}, known}};
    CardDav::Client client(http, ScriptedAccount());
    const QList<CardDav::Member> members = client.List(book);
    // The member's address and ETag come before the flood of elements in the same entry and its
    // status after it, so all of it has to be read to the end.
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].etag, QByteArray("\"1\""));
    try {
        client.List(book);
        FAIL() << "two million elements were kept";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("more than 2000000 elements")))
            << e.message().toStdString();
    }
}

// An ETag holding a line break would go back as raw header lines in If-Match (before the
// password): such a card is not taken from a listing, and the HTTP seam sends no header with a
// control character at all.
TEST(SyncAnswers, AnETagWithALineBreakIsNeverSentBack)
{
    ScriptedHttp http;
    const QByteArray listing =
        "<d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token>"
        "<d:response><d:href>/mia/book/x.vcf</d:href><d:propstat><d:prop><d:getetag>\"1\"\r\n"
        "X-Evil: yes</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
        "</d:response><d:response><d:href>/mia/book/y.vcf</d:href><d:propstat><d:prop>"
        "<d:getetag>\"2\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
        "</d:propstat></d:response></d:multistatus>";
    // The same listing twice, since it is read once as a sync-collection answer and once as a
    // plain listing. Both readers have to leave the card out.
    http.replies = {{207, {}, listing}, {207, {}, listing}};
    CardDav::Client client(http, ScriptedAccount());
    const QString book = QStringLiteral("https://dav.example.org/mia/book/");
    // The braces evaluate from left to right, so ChangesSince() takes the first answer and List()
    // the second. The empty token asks for everything.
    for (const QList<CardDav::Member>& members :
         {client.ChangesSince(book, {})->members, client.List(book)}) {
        // Only the card with the broken ETag is dropped; its neighbour in the same answer must
        // still be listed.
        ASSERT_EQ(members.size(), 1);
        EXPECT_EQ(members[0].url, QStringLiteral("https://dav.example.org/mia/book/y.vcf"));
    }

    QtHttp real(2000);
    try {
        real.Send({"PUT",
                   QStringLiteral("http://127.0.0.1:9/x.vcf"),
                   {{"If-Match", "\"1\"\r\nX-Evil: yes"}},
                   "BEGIN:VCARD"});
        FAIL() << "sent";
    } catch (const RolvikError& e) {
        // The error must be about the header. A message about the connection would mean that the
        // request had got as far as the network.
        EXPECT_TRUE(e.message().contains(QLatin1String("control character")))
            << e.message().toStdString();
    }
}

} // namespace

namespace
{

// The real keyring seam on a session bus of its own with gnome-keyring, HOME in a temporary
// folder: a password written is read back, and no file holds it in the clear. Without a bus
// no keyring answers, and the seam says so instead of failing or waiting.
TEST(Keyring, APasswordGoesToGnomeKeyringAndNowhereElse)
{
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon"})
        if (!QFileInfo::exists(QLatin1String(tool)))
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    QTemporaryDir home;
    // The build sets this to the path of a small helper program that takes write, read, remove or
    // available as its first argument.
    const QString keyring = QStringLiteral(ROLVIK_KEYRING_CASE);
    // Holds the current time, so the value differs from run to run and a match in a file can only
    // come from this one.
    const QString password = QStringLiteral("pw-%1").arg(QDateTime::currentMSecsSinceEpoch());
    QProcess session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three point into the temporary folder, so the test neither reads nor changes the keyring
    // of the user who runs it.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    session.setProcessEnvironment(env);
    // In the script "$0" is the helper and "$1" the password, passed as arguments and so never
    // quoted into the script. The steps are chained with &&, so the exit code is 0 only if each
    // one works, and the last step demands that reading fails after the removal.
    session.start(
        QStringLiteral("/usr/bin/dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
         QStringLiteral("echo -n unlock | gnome-keyring-daemon --unlock "
                        "--components=secrets >/dev/null && \"$0\" write carddav:k \"$1\" "
                        "&& \"$0\" read carddav:k && \"$0\" remove carddav:k && "
                        "! \"$0\" read carddav:k"),
         keyring, password});
    ASSERT_TRUE(session.waitForFinished(60000));
    const QByteArray out = session.readAllStandardOutput();
    EXPECT_EQ(session.exitCode(), 0) << session.readAllStandardError().toStdString();
    // Just one line may be printed: the first read gives the password, and the read after the
    // removal must leave standard output empty.
    EXPECT_EQ(out, password.toUtf8() + '\n');
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Counts the files, since a search through an empty folder would pass without having checked
    // anything.
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << file.fileName().toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 0); // the keyring's own file is there, encrypted

    QProcess alone;
    // Points at a socket that does not exist. Without this the helper could find the desktop's own
    // bus and answer for the user's real keyring.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    alone.setProcessEnvironment(env);
    alone.start(keyring, {QStringLiteral("available")});
    ASSERT_TRUE(alone.waitForFinished(20000));
    // Exit code 1 is the helper's way of saying that no keyring is available. That it ends within
    // the 20 seconds is part of the test.
    EXPECT_EQ(alone.exitCode(), 1);
}

} // namespace

namespace
{

QByteArray HeaderOf(const HttpRequest& r, const char* name)
{
    // Names are compared exactly, case included, and the first match wins. A missing header gives
    // an empty value, so comparing the result with a wanted text also proves that the header is
    // there.
    for (const auto& [key, value] : r.headers)
        if (key == name)
            return value;
    return {};
}

// A server without sync-collection is listed by ETags; every write is conditional, and a 412
// (changed there meanwhile) is a conflict for the next sync, never a retry.
TEST(SyncAnswers, WithoutSyncTokensETagsDecideAndEveryWriteIsConditional)
{
    Folder a;
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "1"));
    a.Save(QStringLiteral("Zed"), Person(QStringLiteral("Zed"), "2"));
    a.link = ScriptedLink();
    ScriptedHttp http;
    CardDav::Client client(http, ScriptedAccount());
    const QByteArray ola = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ola\r\nFN:Ola\r\nEND:VCARD\r\n";
    // The first entry is the address book itself, marked as a collection and without an ETag. A
    // plain listing includes it, and it must not be taken for a card.
    const auto listing = [](const QByteArray& etag) {
        return HttpReply{207,
                         {},
                         "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/mia/book/</d:href>"
                         "<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>"
                         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                         "<d:response><d:href>/mia/book/ola.vcf</d:href><d:propstat><d:prop>"
                         "<d:getetag>" +
                             etag +
                             "</d:getetag><d:resourcetype/></d:prop>"
                             "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                             "</d:multistatus>"};
    };
    const auto fetched = [&](const QByteArray& etag, const QByteArray& card) {
        return HttpReply{
            207,
            {},
            "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
            "<d:response><d:href>/mia/book/ola.vcf</d:href><d:propstat><d:prop>"
            "<d:getetag>" +
                etag + "</d:getetag><c:address-data>" + card +
                "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                "</d:propstat></d:response></d:multistatus>"};
    };
    // The 501 refuses the sync-collection report, so the sync falls back to a listing. After that
    // come the fetch of Ola's card and the two PUTs, each answered with a new ETag.
    http.replies = {{501, {}, {}},
                    listing("\"e1\""),
                    fetched("\"e1\"", ola),
                    {201, {{"etag", "\"m1\""}}, {}},
                    {201, {{"etag", "\"z1\""}}, {}}};
    const Sync::Report first = Sync::Run(a.paths, a.link, client);
    EXPECT_EQ(first.received, QStringList{"Ola"});
    EXPECT_EQ(first.sent, (QStringList{"Mia", "Zed"}));
    ASSERT_EQ(http.sent.size(), 5u);
    EXPECT_EQ(http.sent[1].method, "PROPFIND");
    // Depth 1 asks for the book and its direct members, so one request is enough for all ETags.
    EXPECT_EQ(HeaderOf(http.sent[1], "Depth"), "1");
    for (size_t i : {3u, 4u}) {
        EXPECT_EQ(http.sent[i].method, "PUT");
        // If-None-Match with a star lets the server store the card only if nothing exists at that
        // address, so a new card cannot overwrite another client's.
        EXPECT_EQ(HeaderOf(http.sent[i], "If-None-Match"), "*");
        EXPECT_TRUE(HeaderOf(http.sent[i], "Authorization").startsWith("Basic "));
    }

    // Mia changed here, removed Zed; the server answers 412 to both: both are reported and
    // nothing is sent again in this sync. The removal goes first.
    a.Save(QStringLiteral("Mia"), Person(QStringLiteral("Mia"), "changed"));
    Records::Remove(a.paths, kGroup, QStringLiteral("Zed"));
    http.sent.clear();
    // The listing names Mia's and Zed's cards with the ETags their PUTs gave.
    const Sync::State state = Sync::State::Load(SyncLinks::StateFile(a.paths, a.link.id));
    QByteArray members;
    // Ola's card is in the state too and so is listed as well. A full listing has no other sign of
    // a removal than absence, so leaving one out would look like a deletion on the server.
    for (const Sync::Known& k : state.cards)
        members += "<d:response><d:href>" + QUrl(k.url).path(QUrl::FullyEncoded).toUtf8() +
                   "</d:href><d:propstat><d:prop><d:getetag>" + k.etag +
                   "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                   "</d:response>";
    http.replies = {{501, {}, {}},
                    {207, {}, "<d:multistatus xmlns:d=\"DAV:\">" + members + "</d:multistatus>"},
                    {412, {}, {}},
                    {412, {}, {}}};
    const Sync::Report second = Sync::Run(a.paths, a.link, client);
    // Report, listing, DELETE and PUT. No fetch is among them because each listed ETag equals the
    // known one, and no fifth request means that neither refused write was tried again.
    ASSERT_EQ(http.sent.size(), 4u);
    EXPECT_EQ(http.sent[2].method, "DELETE");
    // The ETags are those the first run's PUTs returned: Mia was sent first and got m1, Zed got
    // z1. The write then holds only if the card is still the one we last saw.
    EXPECT_EQ(HeaderOf(http.sent[2], "If-Match"), "\"z1\"");
    EXPECT_EQ(http.sent[3].method, "PUT");
    EXPECT_EQ(HeaderOf(http.sent[3], "If-Match"), "\"m1\"");
    EXPECT_TRUE(second.sent.isEmpty());
    EXPECT_EQ(second.conflicts.size(), 2) << second.Text().toStdString();
    // A 412 is kept apart from other refusals: it counts as a conflict, while a status such as 409
    // puts the card in the refused list.
    EXPECT_TRUE(second.refused.isEmpty());
}

} // namespace

namespace
{

// A card a phone put on the server, synced in, edited here and synced back: the server's card
// is the phone's with only the edited property changed, as vobject reads both.
template <typename Server>
void EditHereChangesOnlyThatProperty(const Server& server, const CardDav::AddressBook& book)
{
    const QString bookUrl = book.url;
    QFile source(QStringLiteral(ROLVIK_SOURCE_DIR "/tests/export/cards/android.vcf"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Gives the phone's card a UID by putting a line in front of its N property. If that text were
    // missing from the sample file, nothing would be inserted.
    const QByteArray phone = source.readAll().replace("N:Berg;Ann", "UID:phone-ann\r\nN:Berg;Ann");
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    ASSERT_TRUE(client.Put(bookUrl + QStringLiteral("phone-ann.vcf"), phone, {}).Ok());

    Folder a;
    a.Link(server, book);
    const Sync::Report in = a.Run(server);
    ASSERT_EQ(in.received, QStringList{"Ann Berg"}) << in.Text().toStdString();
    // The record is read back and one field set, so all else the phone sent stays as it was
    // stored. A record made anew with Person() would empty the other fields and change more than
    // one property.
    ContactRecord ann = ReadRecord(IniFile(a.paths.GroupFile(kGroup)).Snapshot(), "Ann Berg");
    ann.SetText(Field::NName, QStringLiteral("Annie"));
    a.Save(QStringLiteral("Ann Berg"), ann);
    const Sync::Report out = a.Run(server);
    ASSERT_EQ(out.sent, QStringList{"Ann Berg"}) << out.Text().toStdString();

    // The card is looked up by its name, so the lookup also depends on the nickname leaving the
    // full name alone.
    const QByteArray onServer = ServerCards(server, bookUrl).value(QStringLiteral("Ann Berg"));
    a.dir.Write(QStringLiteral("phone.vcf"), phone);
    a.dir.Write(QStringLiteral("server.vcf"), onServer);
    QProcess vobject;
    // Another vCard reader compares the two files, so the result does not rest on our own parser
    // agreeing with our own writer.
    vobject.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(ROLVIK_SOURCE_DIR "/tests/scripts/same_card.py"),
                   a.dir.Path(QStringLiteral("phone.vcf")),
                   a.dir.Path(QStringLiteral("server.vcf"))});
    ASSERT_TRUE(vobject.waitForFinished(30000));
    const QString diff = QString::fromUtf8(vobject.readAllStandardOutput());
    // One added line and nothing else: the new nickname is there, and no property of the phone's
    // card was lost or altered.
    EXPECT_EQ(diff, QStringLiteral("+ (None, 'NICKNAME', (), 'Annie')\n"))
        << diff.toStdString() << QString::fromUtf8(vobject.readAllStandardError()).toStdString();
}

// The scenario returns nothing and stands last here, since a failed ASSERT in it leaves only the
// scenario and not the test that calls it.
TEST_F(SyncTest, AnEditHereChangesOnlyThatPropertyOfTheServersCard)
{
    EditHereChangesOnlyThatProperty(*server, book);
}

// Runs the scenario against a Xandikos server of its own, on the address book discovery finds.
template <typename Scenario> void OnXandikos(const Scenario& scenario)
{
    // The skip returns from this function only, so it must stay the last call in a test. Any code
    // after it would still run without a server.
    if (!XandikosServer::Installed())
        GTEST_SKIP() << "xandikos is not installed (scripts/setup installs it)";
    // Lives until the scenario has returned, so the reference handed on stays valid for all of it.
    const XandikosServer server;
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    const QList<CardDav::AddressBook> books = client.Discover();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].url, server.AddressBook());
    scenario(server, books[0]);
}

TEST(SyncXandikos, AnEditHereChangesOnlyThatPropertyOfTheServersCard)
{
    OnXandikos([](const XandikosServer& server, const CardDav::AddressBook& book) {
        EditHereChangesOnlyThatProperty(server, book);
    });
}

} // namespace

namespace
{

// A server that stores what it is sent changed, and so answers a PUT without an ETag (as
// SabreDAV does): the real server's answers with that header taken out.
class WithoutPutEtags : public Http
{
  public:
    // Keeps a reference only, so the wrapped connection has to outlive this object.
    explicit WithoutPutEtags(Http& inner) : inner_(inner) {}
    HttpReply Send(const HttpRequest& request) override
    {
        HttpReply reply = inner_.Send(request);
        // Only the header of PUT answers is taken out. ETags in listings and fetches are part of
        // the XML body and stay, so a client can still learn them by asking.
        if (request.method == "PUT")
            reply.headers.removeIf([](const auto& h) { return h.first == "etag"; });
        return reply;
    }

  private:
    Http& inner_;
};

// Another client's edit of the card named so: one text replaced, conditional on its ETag.
template <typename Server>
void EditThere(const Server& server, const QString& book, const QString& name,
               const QByteArray& from, const QByteArray& to)
{
    QtHttp http(5000);
    CardDav::Client client(http, AccountOf(server));
    QStringList urls;
    for (const CardDav::Member& m : client.List(book))
        urls << m.url;
    // The address of a card is not known from its name, so all cards are fetched and the first one
    // with the wanted name is changed.
    for (const CardDav::Card& card : client.Fetch(book, urls))
        if (VCard::FromCard(VCard::Parse(card.data).front()).recordName == name) {
            // An empty text to look for means that the card is to be deleted. Both ways pass the
            // ETag just read.
            if (from.isEmpty())
                ASSERT_TRUE(client.Delete(card.url, card.etag).Ok());
            else
                ASSERT_TRUE(
                    client.Put(card.url, QByteArray(card.data).replace(from, to), card.etag).Ok());
            return;
        }
    // Reached only when no card had the name; without it a test would go on as if the other client
    // had made its change.
    ADD_FAILURE() << "no card " << name.toStdString();
}

// Removals made elsewhere arrive, changes on both sides merge, and a server that answers PUTs
// without ETags makes no false conflict: against a real server.
template <typename Server>
void BothWaysAgainst(const Server& server, const CardDav::AddressBook& book)
{
    Folder a;
    a.Link(server, book);
    for (const char* name : {"Ann", "Bo", "Cy"})
        a.Save(QLatin1String(name), Person(QLatin1String(name), "1"));
    ASSERT_EQ(a.Run(server).sent.size(), 3);

    // Two empty texts ask for a deletion, so this plays another client that removes Bo's card.
    EditThere(server, book.url, QStringLiteral("Bo"), {}, {});
    EXPECT_EQ(a.Run(server).deletedHere, QStringList{"Bo"});
    EXPECT_EQ(a.Contents().keys(), (QStringList{"Ann", "Cy"}));

    ContactRecord ann = Person(QStringLiteral("Ann"), "22");
    a.Save(QStringLiteral("Ann"), ann);
    // The note is added on the server while the number changes here. These are different
    // properties of one card, so they can be joined and neither side has to give way.
    EditThere(server, book.url, QStringLiteral("Ann"), "END:VCARD",
              "NOTE:from the phone\r\nEND:VCARD");
    const Sync::Report merged = a.Run(server);
    EXPECT_EQ(merged.merged.size(), 1) << merged.Text().toStdString();
    EXPECT_TRUE(merged.conflicts.isEmpty()) << merged.Text().toStdString();
    const QByteArray there = ServerCards(server, book.url).value(QStringLiteral("Ann"));
    // With the carriage returns taken out, ":22" followed by a line end matches the number's whole
    // value, whatever parameters the property has.
    EXPECT_TRUE(there.contains("NOTE:from the phone") &&
                QByteArray(there).replace('\r', "").contains(":22\n"))
        << there.toStdString();

    a.Save(QStringLiteral("Cy"), Person(QStringLiteral("Cy"), "33"));
    QtHttp http(5000);
    WithoutPutEtags sabre(http);
    CardDav::Client client(sabre, AccountOf(server));
    // Sync::Run() is called directly because Folder::Run() makes its own connection and could not
    // use the wrapper.
    const Sync::Report sent = Sync::Run(a.paths, a.link, client);
    EXPECT_EQ(sent.sent, QStringList{"Cy"}) << sent.Text().toStdString();
    a.Save(QStringLiteral("Cy"), Person(QStringLiteral("Cy"), "333"));
    // The second edit needs the ETag of our own last write, which the PUT did not tell. If the
    // sync did not find it out, its own card would look like a change from elsewhere and end as a
    // conflict or as received.
    const Sync::Report again = Sync::Run(a.paths, a.link, client);
    EXPECT_EQ(again.sent, QStringList{"Cy"}) << again.Text().toStdString();
    EXPECT_TRUE(again.conflicts.isEmpty() && again.received.isEmpty())
        << again.Text().toStdString();
    // Runs over the plain connection with the same state file, to show that the runs without ETags
    // left nothing behind to send, fetch or settle.
    const Sync::Report quiet = a.Run(server);
    EXPECT_TRUE(quiet.sent.isEmpty() && quiet.received.isEmpty() && quiet.conflicts.isEmpty())
        << quiet.Text().toStdString();
    EXPECT_EQ(a.Contents().keys(), (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(ServerCards(server, book.url).keys(), (QStringList{"Ann", "Cy"}));
}

TEST_F(SyncTest, RemovalsElsewhereArriveBothSidesMergeAndMissingETagsMakeNoConflict)
{
    BothWaysAgainst(*server, book);
}

// The same scenario on a second, independent server shows that the sync does not rest on
// Radicale's own way of answering.
TEST(SyncXandikos, RemovalsElsewhereArriveBothSidesMergeAndMissingETagsMakeNoConflict)
{
    OnXandikos([](const XandikosServer& server, const CardDav::AddressBook& book) {
        BothWaysAgainst(server, book);
    });
}

} // namespace
