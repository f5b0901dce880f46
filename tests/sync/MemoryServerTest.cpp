// The sync against the in-memory CardDAV server: each case plays what a real server or another
// client does, and checks the group file and the server's cards after.
#include "support/Fixtures.h"
#include "support/MemoryDav.h"

#include "book/Groups.h"
#include "interchange/RecordMerge.h"
#include "book/Records.h"
#include "book/SyncLinks.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "interchange/CardExtras.h"
#include "interchange/VCard.h"
#include "sync/CardDav.h"
#include "sync/Sync.h"
#include "sync/SyncState.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace
{

const QString kGroup = QStringLiteral("Friends");

// A data folder whose group "Friends" is linked to the in-memory server's book.
struct Linked {
    AppFolder dir;
    DataPaths paths{dir.AppDir()};
    SyncLinks::Link link;

    Linked()
    {
        Groups::CheckMyID(paths);
        Groups::CreateGroupFile(paths, kGroup);
        link = {{},
                kGroup,
                MemoryDav::Server(),
                QStringLiteral("u"),
                MemoryDav::Book(),
                QStringLiteral("Contacts"),
                false};
        link.id = SyncLinks::Add(paths, link);
    }
    void Save(const QString& name, const ContactRecord& r)
    {
        Records::Save(paths, {kGroup, name, name, r, {}, {}});
    }
    ContactRecord Read(const QString& name) const
    {
        return ReadRecord(IniFile(paths.GroupFile(kGroup)).Snapshot(), name);
    }
    QStringList Names() const
    {
        QStringList names = IniFile(paths.GroupFile(kGroup)).Snapshot().ReadSections();
        names.sort();
        return names;
    }
    Sync::Report Run(MemoryDav& server, const Sync::Ask& ask = {})
    {
        CardDav::Client client(
            server, {MemoryDav::Server(), QStringLiteral("u"), QStringLiteral("pw"), false});
        return Sync::Run(paths, link, client, {}, ask);
    }
};

// The server's cards by their FN, with the card's text.
QMap<QString, QByteArray> ByName(const MemoryDav& server)
{
    QMap<QString, QByteArray> out;
    for (const QByteArray& card : server.Cards())
        out.insert(VCard::FromCard(VCard::Parse(card).front()).recordName, card);
    return out;
}

QString UrlOf(const MemoryDav& server, const QString& name)
{
    const QMap<QString, QByteArray> cards = server.Cards();
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        if (VCard::FromCard(VCard::Parse(*it).front()).recordName == name)
            return it.key();
    return {};
}

// Another client's edit of a card: one line replaced, or added before END.
void EditThere(MemoryDav& server, const QString& name, const QByteArray& from, const QByteArray& to)
{
    const QString url = UrlOf(server, name);
    ASSERT_FALSE(url.isEmpty()) << name.toStdString();
    QByteArray card = server.Card(url);
    if (from.isEmpty())
        card.replace("END:VCARD", to + "\r\nEND:VCARD");
    else
        card.replace(from, to);
    server.Put(QUrl(url).fileName(), card);
}

} // namespace

// A card made here and removed by another client afterwards: the delta between the token before
// our own writes and the one after never names it, so the token must cover our writes.
TEST(SyncMemory, ARemovalElsewhereOfACardWeMadeArrives)
{
    MemoryDav server;
    Linked a;
    for (const char* name : {"Ann", "Bo", "Cy"})
        a.Save(QLatin1String(name), Person(QLatin1String(name), "1"));
    ASSERT_EQ(a.Run(server).sent.size(), 3);
    server.Remove(UrlOf(server, QStringLiteral("Bo")));
    const Sync::Report second = a.Run(server);
    EXPECT_EQ(second.deletedHere, QStringList{"Bo"}) << second.Text().toStdString();
    EXPECT_EQ(a.Names(), (QStringList{"Ann", "Cy"}));
    const Sync::Report third = a.Run(server);
    EXPECT_TRUE(third.conflicts.isEmpty() && third.sent.isEmpty()) << third.Text().toStdString();
}

// The server forgets our token (403 valid-sync-token): the listing from none is the whole book,
// so what it lacks was removed there.
TEST(SyncMemory, AForgottenTokenStillBringsTheRemovalsMadeMeanwhile)
{
    MemoryDav server;
    Linked a;
    for (const char* name : {"Ann", "Bo", "Cy"})
        a.Save(QLatin1String(name), Person(QLatin1String(name), "1"));
    a.Run(server);
    server.Remove(UrlOf(server, QStringLiteral("Ann")));
    server.switches.forgetTokens = true;
    server.Put(QStringLiteral("other.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:o\r\nFN:Dag\r\n"
                                            "END:VCARD\r\n");
    const Sync::Report report = a.Run(server);
    EXPECT_EQ(report.deletedHere, QStringList{"Ann"}) << report.Text().toStdString();
    EXPECT_EQ(report.received, QStringList{"Dag"});
    EXPECT_EQ(a.Names(), (QStringList{"Bo", "Cy", "Dag"}));
    const Sync::State state = Sync::State::Load(SyncLinks::StateFile(a.paths, a.link.id));
    EXPECT_EQ(state.cards.size(), 3u);
}

// SabreDAV stores a card changed (a PRODID of its own) and answers the PUT without an ETag: what
// we sent is no change there, and an edit here afterwards goes as one update, never twice.
TEST(SyncMemory, APutAnsweredWithoutAnETagMakesNoConflict)
{
    MemoryDav server;
    server.switches.noEtagOnPut = true;
    Linked a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "1"));
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo"), "2"));
    ASSERT_EQ(a.Run(server).sent.size(), 2);
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "11"));
    server.ClearLog();
    const Sync::Report second = a.Run(server);
    EXPECT_EQ(second.sent, QStringList{"Ann"}) << second.Text().toStdString();
    EXPECT_TRUE(second.conflicts.isEmpty() && second.received.isEmpty());
    EXPECT_EQ(a.Names(), (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(ByName(server).keys(), (QStringList{"Ann", "Bo"}));
    EXPECT_TRUE(ByName(server).value(QStringLiteral("Ann")).contains("TEL;TYPE=HOME,VOICE:11") ||
                ByName(server).value(QStringLiteral("Ann")).contains(":11\r\n"));
    const Sync::Report third = a.Run(server);
    EXPECT_TRUE(third.sent.isEmpty() && third.received.isEmpty() && third.conflicts.isEmpty())
        << third.Text().toStdString();
    EXPECT_EQ(third.requests, 1) << server.Log().join(QLatin1Char('\n')).toStdString();
}

// The window saves a record while the sync fetches the server's change of it: the save is not
// overwritten, and as the two changed different properties, both are kept in one contact.
TEST(SyncMemory, ASaveMadeDuringTheFetchIsNeverOverwritten)
{
    MemoryDav server;
    Linked a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "1"));
    a.Run(server);
    EditThere(server, QStringLiteral("Ann"), {}, "NOTE:met in Oslo");
    server.Before(QStringLiteral("REPORT /u/book/"), [] {}); // the listing
    server.Before(QStringLiteral("REPORT /u/book/"),
                  [&] { a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "22")); });
    const Sync::Report report = a.Run(server);
    EXPECT_EQ(report.merged.size(), 1) << report.Text().toStdString();
    EXPECT_TRUE(report.conflicts.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(a.Names(), QStringList{"Ann"});
    const ContactRecord ann = a.Read(QStringLiteral("Ann"));
    EXPECT_EQ(ann.Text(Field::PN), QStringLiteral("22"));
    EXPECT_EQ(CardExtras::Note(ann), QStringLiteral("met in Oslo"));
    const QByteArray there = ByName(server).value(QStringLiteral("Ann"));
    EXPECT_TRUE(there.contains(":22\r\n")) << there.toStdString();
    EXPECT_TRUE(there.contains("NOTE:met in Oslo")) << there.toStdString();
}

// A server reset, or a listing cut short, must not empty the group: many removals are asked,
// a cut listing is never taken as the whole book, and a listing in pages is read to its end.
TEST(SyncMemory, AServerThatLostEverythingEmptiesNothingWithoutAsking)
{
    MemoryDav server;
    Linked a;
    for (int i = 0; i < 12; ++i)
        a.Save(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
               Person(QStringLiteral("P%1").arg(i), QString::number(i)));
    a.Run(server);
    const QByteArray before = a.dir.Read(QStringLiteral("MyID/Friends.dat"));

    server.switches.noSyncCollection = true;
    server.switches.cutListings = true;
    try {
        a.Run(server);
        ADD_FAILURE() << "a cut listing was taken whole";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("507"))) << e.message().toStdString();
    }
    EXPECT_EQ(a.dir.Read(QStringLiteral("MyID/Friends.dat")), before);

    server.switches = {};
    server.Reset();
    QStringList asked;
    try {
        a.Run(server, [&](const QString& question) {
            asked << question;
            return false;
        });
        ADD_FAILURE() << "twelve removals were not asked";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("12 of the 12")))
            << e.message().toStdString();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QLatin1String("12 of the 12"))) << asked[0].toStdString();
    EXPECT_EQ(a.dir.Read(QStringLiteral("MyID/Friends.dat")), before);
    EXPECT_TRUE(server.Cards().isEmpty()) << "nothing is sent when the sync stops";

    const Sync::Report allowed = a.Run(server, [](const QString&) { return true; });
    EXPECT_EQ(allowed.deletedHere.size(), 12);
    EXPECT_TRUE(a.Names().isEmpty());
}

TEST(SyncMemory, AListingInPagesIsReadToItsEnd)
{
    MemoryDav server;
    server.switches.pageSize = 3;
    for (int i = 0; i < 10; ++i)
        server.Put(QStringLiteral("c%1.vcf").arg(i),
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c" + QByteArray::number(i) + "\r\nFN:C" +
                       QByteArray::number(i) + "\r\nEND:VCARD\r\n");
    Linked a;
    EXPECT_EQ(a.Run(server).received.size(), 10);
    server.Remove(UrlOf(server, QStringLiteral("C4")));
    for (int i = 10; i < 14; ++i)
        server.Put(QStringLiteral("c%1.vcf").arg(i),
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c" + QByteArray::number(i) + "\r\nFN:C" +
                       QByteArray::number(i) + "\r\nEND:VCARD\r\n");
    const Sync::Report next = a.Run(server);
    EXPECT_EQ(next.received.size(), 4) << next.Text().toStdString();
    EXPECT_EQ(next.deletedHere, QStringList{"C4"});
    EXPECT_EQ(a.Names().size(), 13);
}

// Both sides changed one contact: different properties merge both ways; the same property
// changed differently is kept twice; what the server only re-stamps is no change at all.
TEST(SyncMemory, ChangesOnBothSidesMergePropertyByProperty)
{
    MemoryDav server;
    Linked a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "1", "ann@example.org"));
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo"), "2"));
    a.Run(server);

    // Re-stamped only: nothing received, nothing written here.
    EditThere(server, QStringLiteral("Ann"), "VERSION:3.0\r\n",
              "VERSION:3.0\r\nPRODID:-//Other//Client//EN\r\nREV:20270101T000000Z\r\n");
    const QByteArray file = a.dir.Read(QStringLiteral("MyID/Friends.dat"));
    const Sync::Report stamped = a.Run(server);
    EXPECT_TRUE(stamped.received.isEmpty() && stamped.sent.isEmpty())
        << stamped.Text().toStdString();
    EXPECT_EQ(a.dir.Read(QStringLiteral("MyID/Friends.dat")), file);

    // Here the phone, there the e-mail: one contact with both, on both sides.
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "111", "ann@example.org"));
    EditThere(server, QStringLiteral("Ann"), "ann@example.org", "ann@new.example.org");
    const Sync::Report merged = a.Run(server);
    EXPECT_EQ(merged.merged.size(), 1) << merged.Text().toStdString();
    EXPECT_TRUE(merged.conflicts.isEmpty()) << merged.Text().toStdString();
    EXPECT_EQ(a.Names(), (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(a.Read(QStringLiteral("Ann")).Text(Field::PN), QStringLiteral("111"));
    EXPECT_EQ(a.Read(QStringLiteral("Ann")).Text(Field::Mail),
              QStringLiteral("ann@new.example.org"));
    const QByteArray there = ByName(server).value(QStringLiteral("Ann"));
    EXPECT_TRUE(there.contains(":111\r\n") && there.contains("ann@new.example.org"))
        << there.toStdString();
    const Sync::Report quiet = a.Run(server);
    EXPECT_TRUE(quiet.sent.isEmpty() && quiet.received.isEmpty() && quiet.merged.isEmpty())
        << quiet.Text().toStdString();

    // The same phone changed differently: kept twice, as before.
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo"), "here"));
    EditThere(server, QStringLiteral("Bo"), ":2\r\n", ":there\r\n");
    const Sync::Report clash = a.Run(server);
    EXPECT_TRUE(clash.merged.isEmpty()) << clash.Text().toStdString();
    EXPECT_EQ(clash.conflicts.size(), 1) << clash.Text().toStdString();
    EXPECT_EQ(a.Names(), (QStringList{"Ann", "Bo", "Bo (from server)"}));
    EXPECT_EQ(a.Read(QStringLiteral("Bo")).Text(Field::PN), QStringLiteral("here"));
}

// A 412 says the card changed there meanwhile: the next sync merges, and never says the same
// again.
TEST(SyncMemory, APutRefusedAs412IsMergedByTheNextSync)
{
    MemoryDav server;
    Linked a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "1", "ann@example.org"));
    a.Run(server);
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "2", "ann@example.org"));
    server.Before(QStringLiteral("PUT /u/book/"), [&] {
        EditThere(server, QStringLiteral("Ann"), "ann@example.org", "ann@there.example.org");
    });
    const Sync::Report first = a.Run(server);
    ASSERT_EQ(first.conflicts.size(), 1) << first.Text().toStdString();
    const Sync::Report second = a.Run(server);
    EXPECT_TRUE(second.conflicts.isEmpty()) << second.Text().toStdString();
    EXPECT_EQ(second.merged.size(), 1) << second.Text().toStdString();
    EXPECT_EQ(second.sent, QStringList{"Ann"});
    const QByteArray there = ByName(server).value(QStringLiteral("Ann"));
    EXPECT_TRUE(there.contains(":2\r\n") && there.contains("ann@there.example.org"))
        << there.toStdString();
}

// A renamed record keeps its UID, so it keeps its card: one update, never a new card that a
// server checking UIDs refuses while the old one is there.
TEST(SyncMemory, ARenamedRecordUpdatesItsCard)
{
    MemoryDav server;
    server.switches.uidConflicts = true;
    const QString url =
        server.Put(QStringLiteral("ann.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                              "UID:ann-1\r\nFN:Ann\r\nEND:VCARD\r\n");
    Linked a;
    a.Save(QStringLiteral("Bo"), Person(QStringLiteral("Bo"), "2"));
    a.Run(server);
    const auto rename = [&](const QString& from, const QString& to) {
        ContactRecord r = a.Read(from);
        r.SetText(Field::Name, to);
        Records::Save(a.paths, {kGroup, to, to, r, {}, from});
    };
    rename(QStringLiteral("Ann"), QStringLiteral("Ann Berg"));
    rename(QStringLiteral("Bo"), QStringLiteral("Bo Ek"));
    const Sync::Report report = a.Run(server);
    EXPECT_TRUE(report.refused.isEmpty()) << report.Text().toStdString();
    EXPECT_EQ(ByName(server).keys(), (QStringList{"Ann Berg", "Bo Ek"}));
    EXPECT_EQ(UrlOf(server, QStringLiteral("Ann Berg")), url);
    EXPECT_TRUE(ByName(server).value(QStringLiteral("Ann Berg")).contains("UID:ann-1\r\n"));
    const Sync::Report quiet = a.Run(server);
    EXPECT_TRUE(quiet.sent.isEmpty() && quiet.deletedThere.isEmpty()) << quiet.Text().toStdString();
}

// Trailing slashes, two syncs at once, and what unlinking leaves.
TEST(SyncMemory, ASecondSyncOfTheLinkIsRefusedAndTheAddressKeepsOneSlash)
{
    MemoryDav server;
    Linked a;
    a.Save(QStringLiteral("Ann"), Person(QStringLiteral("Ann"), "1"));
    {
        const FileSystem::FileLock held(SyncLinks::StateFile(a.paths, a.link.id) +
                                        QStringLiteral(".lock"));
        ASSERT_TRUE(held.Held());
        try {
            a.Run(server);
            ADD_FAILURE() << "a second sync ran";
        } catch (const RolvikError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("being synced already")));
        }
        EXPECT_TRUE(server.Log().isEmpty());
    }
    EXPECT_EQ(a.Run(server).sent, QStringList{"Ann"});

    server.ClearLog();
    CardDav::Client client(server, {QStringLiteral("https://dav.test/"), QStringLiteral("u"),
                                    QStringLiteral("pw"), false});
    const QList<CardDav::AddressBook> books = client.Discover();
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books[0].url, MemoryDav::Book());
    for (const QString& line : server.Log())
        EXPECT_FALSE(line.contains(QLatin1String("//"))) << line.toStdString();
    EXPECT_EQ(server.Log().front(), QStringLiteral("PROPFIND /.well-known/carddav"));
}

// A first sync of a large book fetches it with one query instead of a multiget per hundred
// cards (Xandikos looks each named address up: 2.5 s a hundred at 3,000 cards); a server
// without the query is asked card by card as before.
TEST(SyncMemory, AFirstSyncOfALargeBookFetchesItWithOneQuery)
{
    for (const bool query : {true, false}) {
        MemoryDav server;
        server.switches.noQuery = !query;
        for (int i = 0; i < 450; ++i)
            server.Put(QStringLiteral("c%1.vcf").arg(i),
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c" + QByteArray::number(i) + "\r\nFN:C" +
                           QByteArray::number(i) + "\r\nEND:VCARD\r\n");
        Linked a;
        server.ClearLog();
        EXPECT_EQ(a.Run(server).received.size(), 450);
        EXPECT_EQ(a.Names().size(), 450);
        const QStringList log = server.Log();
        EXPECT_EQ(log.count(QStringLiteral("REPORT /u/book/ query")), 1);
        EXPECT_EQ(log.count(QStringLiteral("REPORT /u/book/ multiget")), query ? 0 : 5)
            << log.join('\n').toStdString();
        // A few changes later are fetched by address.
        server.Put(QStringLiteral("c1.vcf"),
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c1\r\nFN:C1\r\nNOTE:n\r\nEND:VCARD\r\n");
        server.ClearLog();
        EXPECT_EQ(a.Run(server).received, QStringList{"C1"});
        EXPECT_EQ(server.Log().count(QStringLiteral("REPORT /u/book/ query")), 0);
    }
}

// Two records of one person merged here: the next sync sends the kept one as one update of its
// card and deletes the other's, and the server ends with one card holding both addresses.
TEST(SyncMemory, AMergeReachesTheServerAsOneUpdateAndOneDeletion)
{
    MemoryDav server;
    Linked a;
    a.Save(QStringLiteral("John Doe"),
           Person(QStringLiteral("John Doe"), "+47 900 11 222", "john@doe.no"));
    a.Save(QStringLiteral("John Doe (2)"),
           Person(QStringLiteral("John Doe"), "0047 900 11 222", "jd@work.no"));
    ASSERT_EQ(a.Run(server).sent.size(), 2);
    const QString kept = UrlOf(server, QStringLiteral("John Doe"));

    std::vector<RecordMerge::Source> sources;
    for (const QString& name : {QStringLiteral("John Doe"), QStringLiteral("John Doe (2)")})
        sources.push_back({kGroup, name, a.Read(name), {}});
    std::array<int, kFieldCount> chosen;
    for (const FieldEntry& f : RecordFields()) {
        const auto choices = RecordMerge::Choices(sources, f.field);
        chosen[size_t(f.field)] = choices.empty() ? -1 : int(choices.front());
    }
    RecordMerge::Apply(a.paths, sources, kGroup, QStringLiteral("John Doe"),
                       RecordMerge::Merged(sources, chosen), {});

    server.ClearLog();
    const Sync::Report report = a.Run(server);
    QStringList writes;
    for (const QString& request : server.Log())
        if (request.startsWith(QLatin1String("PUT")) || request.startsWith(QLatin1String("DELETE")))
            writes << request.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(writes, (QStringList{"DELETE", "PUT"})) << server.Log().join('\n').toStdString();
    ASSERT_EQ(server.Cards().size(), 1) << report.Text().toStdString();
    const QByteArray card = server.Cards().first();
    EXPECT_EQ(server.Cards().firstKey(), kept) << "the kept record's card, updated";
    EXPECT_TRUE(card.contains("john@doe.no") && card.contains("jd@work.no")) << card.toStdString();
}
