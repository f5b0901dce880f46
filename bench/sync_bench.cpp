// CardDAV sync against a Radicale server the benchmark starts on 127.0.0.1: the first sync of a
// group beside the floor of the same PUTs made by curl, and a second sync with nothing changed.
// Radicale's own cost per PUT grows with the address book (it checks every UID), so the sizes
// stay small enough for a run to end within minutes.
#include "DataGenerator.h"

#include "book/Record.h"
#include "book/SyncLinks.h"
#include "core/IniFile.h"
#include "interchange/VCard.h"
#include "platform_qt/QtPlatform.h"
#include "support/Radicale.h"
#include "support/Xandikos.h"
#include "sync/Sync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

const QString kGroup = QStringLiteral("book");

// One benchmark's world: its own server, a temporary data folder with a generated group, and the
// link between the two. C++ initializes the members from top to bottom, so dir must stay above
// appDir and appDir above paths, as each is built from the one before.
struct Setup {
    RadicaleServer server;
    QTemporaryDir dir;
    QString appDir = dir.path() + QLatin1Char('/');
    DataPaths paths{appDir};
    CardDav::AddressBook book;
    SyncLinks::Link link;
    QtHttp http{30000};

    explicit Setup(int contacts)
    {
        // The address book is made on the server first, since the link needs its url and name. The
        // contacts are written to the local folder alone, so the first Run has all of them to
        // send.
        CardDav::Client client(http, Account());
        book = client.Make(kGroup);
        BenchData::WriteGroup(appDir, kGroup, contacts);
        link = {{}, kGroup, server.Url(), RadicaleServer::User(), book.url, book.name, true};
        // The link goes in with an empty id and takes the one Add returns, which each later Run
        // then passes on.
        link.id = SyncLinks::Add(paths, link);
    }
    CardDav::Account Account() const
    {
        return {server.Url(), RadicaleServer::User(), RadicaleServer::Password(), true};
    }
    Sync::Report Run()
    {
        CardDav::Client client(http, Account());
        return Sync::Run(paths, link, client);
    }
};

// Keeps a sync that went otherwise than expected from being reported as a time. `sent` is an exact
// count: 1000 for a first sync of 1000 contacts, and 0 with nothing changed, where even one card
// sent again is an error.
void Check(const Sync::Report& report, int sent, benchmark::State& state)
{
    if (report.sent.size() != sent || !report.refused.isEmpty())
        state.SkipWithError("the sync did not send every card");
}

// Each iteration builds a new Setup while the timer is paused, because a group that was synced
// once has nothing left to send.
void BM_SyncFirst(benchmark::State& state)
{
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Setup setup(int(state.range(0)));
        state.ResumeTiming();
        const Sync::Report report = setup.Run();
        state.PauseTiming();
        Check(report, int(state.range(0)), state);
        // Overwritten each time round, so the counter shows the last iteration's requests and not
        // a sum.
        requests = report.requests;
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
}

// The first Run, with the timer paused, sends every card; the timed Run must then send none, so
// its time is the cost of finding out that there is nothing to do.
void BM_SyncUnchanged(benchmark::State& state)
{
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Setup setup(int(state.range(0)));
        Check(setup.Run(), int(state.range(0)), state);
        state.ResumeTiming();
        const Sync::Report report = setup.Run();
        state.PauseTiming();
        Check(report, 0, state);
        requests = report.requests;
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
}

// The same cards PUT one by one by curl, each with If-None-Match as ours, over one command.
void BM_SyncPutFloor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Setup only makes the book and the records; Sync::Run is not called here, so the server's
        // book is still empty when curl starts.
        Setup setup(int(state.range(0)));
        const IniSnapshot file = IniFile(setup.paths.GroupFile(kGroup)).Snapshot();
        QByteArray config;
        int n = 0;
        // The first record is written to 0.vcf and PUT as c0.vcf; the n++ in the url then moves on
        // to 1.vcf and c1.vcf. The url is joined without a slash, so book.url has to end with one.
        for (const QString& record : file.ReadSections()) {
            const QString path = setup.dir.filePath(QStringLiteral("%1.vcf").arg(n));
            QFile card(path);
            card.open(QIODevice::WriteOnly);
            card.write(VCard::Write(
                {record, ReadRecord(file, record), {}, VCard::CardUid(kGroup, record, {})},
                VCard::Version::V3));
            card.close();
            config += "upload-file = \"" + path.toUtf8() + "\"\nurl = \"" +
                      setup.book.url.toUtf8() + "c" + QByteArray::number(n++) +
                      ".vcf\"\noutput = \"/dev/null\"\n";
        }
        QFile cfg(setup.dir.filePath(QStringLiteral("curl.cfg")));
        cfg.open(QIODevice::WriteOnly);
        cfg.write(config);
        cfg.close();
        QProcess curl;
        curl.setProgram(QStringLiteral("curl"));
        // The empty Expect header keeps curl from asking the server's leave before it sends a
        // body. If-None-Match: * lets a PUT create a card but not replace one.
        curl.setArguments({QStringLiteral("-sf"), QStringLiteral("-u"),
                           RadicaleServer::User() + QLatin1Char(':') + RadicaleServer::Password(),
                           QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-H"),
                           QStringLiteral("If-None-Match: *"), QStringLiteral("-H"),
                           QStringLiteral("Content-Type: text/vcard; charset=utf-8"),
                           QStringLiteral("-K"), cfg.fileName()});
        // The time includes starting the curl process, but not writing the cards and the config,
        // which are closed by now.
        state.ResumeTiming();
        curl.start();
        curl.waitForFinished(-1);
        state.PauseTiming();
        if (curl.exitCode() != 0)
            state.SkipWithError("curl failed");
        state.ResumeTiming();
    }
}

// A first download of a book another device filled, from Xandikos (which looks every address a
// multiget names up in its git store, so fetching by address grows with the square of the
// book), beside vdirsyncer syncing the same book into a folder in the same run.
struct XandikosBook {
    XandikosServer server;
    QTemporaryDir dir;
    explicit XandikosBook(int contacts)
    {
        std::vector<std::pair<QString, QByteArray>> cards;
        // With i = 7 the card is c7.vcf with UID seed-7 and the name Person 7: the number keeps
        // file names and UIDs distinct.
        for (int i = 0; i < contacts; ++i) {
            const QByteArray n = QByteArray::number(i);
            cards.emplace_back(QStringLiteral("c%1.vcf").arg(i),
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:seed-" + n + "\r\nFN:Person " +
                                   n + "\r\nN:" + n + ";Person;;;\r\nTEL;TYPE=CELL:+47 900 " + n +
                                   "\r\nEMAIL:p" + n + "@example.org\r\nEND:VCARD\r\n");
        }
        server.Seed(cards);
    }
};

void BM_SyncFirstDownloadXandikos(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        XandikosBook book(int(state.range(0)));
        const QString appDir = book.dir.path() + QLatin1Char('/');
        const DataPaths paths(appDir);
        // The group starts as an empty file, so every card on the server is new to it. The folder
        // comes first, since QFile makes no missing folders.
        QDir().mkpath(paths.MyIdFolder());
        QFile(paths.GroupFile(kGroup)).open(QIODevice::WriteOnly);
        SyncLinks::Link link{
            {},     kGroup, book.server.Url(), XandikosServer::User(), book.server.AddressBook(),
            kGroup, true};
        link.id = SyncLinks::Add(paths, link);
        QtHttp http(60000);
        CardDav::Client client(
            http, {book.server.Url(), XandikosServer::User(), XandikosServer::Password(), true});
        state.ResumeTiming();
        const Sync::Report report = Sync::Run(paths, link, client);
        state.PauseTiming();
        if (report.received.size() != state.range(0))
            state.SkipWithError("the sync did not receive every card");
        state.counters["requests"] = report.requests;
        state.ResumeTiming();
    }
}

void BM_VdirsyncerFirstDownloadXandikos(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        XandikosBook book(int(state.range(0)));
        const QString contacts = book.dir.filePath(QStringLiteral("contacts"));
        QDir().mkpath(contacts);
        QDir().mkpath(book.dir.filePath(QStringLiteral("status")));
        const QString config = book.dir.filePath(QStringLiteral("vdirsyncer.conf"));
        QFile conf(config);
        conf.open(QIODevice::WriteOnly);
        // The three-argument arg() fills the places in one pass, so a percent sign in a path is
        // not taken for another place.
        conf.write(QStringLiteral("[general]\nstatus_path = \"%1/status/\"\n\n"
                                  "[pair contacts]\na = \"local\"\nb = \"remote\"\n"
                                  "collections = null\n\n"
                                  "[storage local]\ntype = \"filesystem\"\npath = \"%2/\"\n"
                                  "fileext = \".vcf\"\n\n"
                                  "[storage remote]\ntype = \"carddav\"\nurl = \"%3\"\n"
                                  "username = \"user\"\npassword = \"unused\"\n")
                       .arg(book.dir.path(), contacts, book.server.AddressBook())
                       .toUtf8());
        conf.close();
        QProcess discover;
        // vdirsyncer will not sync a pair it has not discovered, so this runs first, untimed. Its
        // questions are answered ahead with two lines of y, and closing the channel gives it end
        // of input instead of a wait for more.
        discover.start(
            QStringLiteral("vdirsyncer"),
            {QStringLiteral("-c"), config, QStringLiteral("discover"), QStringLiteral("contacts")});
        discover.write("y\ny\n");
        discover.closeWriteChannel();
        discover.waitForFinished(-1);
        QProcess sync;
        sync.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();
        sync.start(QStringLiteral("vdirsyncer"),
                   {QStringLiteral("-c"), config, QStringLiteral("sync")});
        sync.waitForFinished(-1);
        state.PauseTiming();
        if (sync.exitCode() != 0 || QDir(contacts).entryList(QDir::Files).size() != state.range(0))
            state.SkipWithError("vdirsyncer did not fetch every card");
        state.ResumeTiming();
    }
}

} // namespace

// Arg is the number of contacts, read as state.range(0). The iterations are fixed because each one
// starts a new server and fills a new book, too slow for the library to repeat as often as it
// likes.
BENCHMARK(BM_SyncFirstDownloadXandikos)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VdirsyncerFirstDownloadXandikos)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SyncFirst)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyncPutFloor)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyncUnchanged)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
