// Any bytes as a CardDAV server's answers (split at the byte 0x1E; each a status line, headers, a
// blank line and a body) to discovery, listings, fetches, PUTs and DELETEs: the client never
// crashes, and every request it makes goes to the server the user entered, whatever hrefs,
// redirects or addresses the answers name, so the password never leaves for another host.
#include "core/Error.h"
#include "platform/Http.h"
#include "sync/CardDav.h"

#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace
{

const QString kServer = QStringLiteral("https://dav.example.org/");
const QString kBook = QStringLiteral("https://dav.example.org/u/book/");

class Replay : public Http
{
  public:
    QList<QByteArray> answers;
    qsizetype at = 0;

    HttpReply Send(const HttpRequest& request) override
    {
        const QUrl url(request.url);
        if (url.scheme() != QLatin1String("https") ||
            url.host() != QLatin1String("dav.example.org") || url.port() != -1) {
            std::fprintf(stderr, "a request went to %s\n", qPrintable(request.url));
            std::abort();
        }
        if (at >= answers.size())
            throw RolvikError(QStringLiteral("no answer"));
        const QByteArray& answer = answers[at++];
        HttpReply reply;
        const qsizetype headEnd = answer.indexOf("\n\n");
        const QByteArray head = headEnd < 0 ? answer : answer.left(headEnd);
        reply.body = headEnd < 0 ? QByteArray() : answer.mid(headEnd + 2);
        const QList<QByteArray> lines = head.split('\n');
        reply.status = lines.value(0).trimmed().toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                reply.headers.emplace_back(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
        }
        return reply;
    }
};

// No card of another server is ever handed over: it could never be written back there.
void CheckOnServer(const CardDav::Client& client, const CardDav::Card& card)
{
    if (!client.IsOnServer(card.url)) {
        std::fprintf(stderr, "a card of %s was handed over\n", qPrintable(card.url));
        std::abort();
    }
}

template <typename F> void Try(F&& f)
{
    try {
        f();
    } catch (const RolvikError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    Replay http;
    http.answers = input.split('\x1e');
    CardDav::Client client(http, {kServer, QStringLiteral("u"), QStringLiteral("p"), false});
    Try([&] {
        for (const CardDav::AddressBook& book : client.Discover())
            client.Fetch(book.url, {book.url + QStringLiteral("a.vcf")});
    });
    Try([&] {
        if (const auto changes = client.ChangesSince(kBook, "token"))
            for (const CardDav::Member& m : changes->members)
                client.Put(m.url, "BEGIN:VCARD\r\nEND:VCARD\r\n", m.etag);
    });
    Try([&] {
        QStringList urls;
        for (const CardDav::Member& m : client.List(kBook))
            urls << m.url;
        for (const CardDav::Card& card : client.Fetch(kBook, urls)) {
            CheckOnServer(client, card);
            client.Delete(card.url, card.etag);
        }
    });
    Try([&] {
        QList<CardDav::Card> all;
        client.FetchAll(kBook, [&](CardDav::Card&& card) {
            CheckOnServer(client, card);
            all << std::move(card);
        });
        for (const CardDav::Card& card : all)
            client.Put(card.url, card.data, card.etag);
    });
    return 0;
}
