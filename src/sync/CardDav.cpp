/*
 * Talks to a CardDAV server through an Http object, with every request going through Send, which
 * adds the login, follows redirects and refuses to leave the user's server. Finding books runs in
 * a chain: Principal finds the user, Homes the places that hold books, and Discover the books
 * there. A sync then takes addresses and ETags from ChangesSince, or from List when that returns
 * nothing, and the cards from Fetch or FetchAll. Put and Delete hand a refusal back in Written
 * instead of throwing, though Send can still throw beneath them. Addresses in listings pass
 * through NormalUrl so that they can be compared as plain strings.
 */
#include "sync/CardDav.h"

#include "core/Error.h"
#include "sync/DavXml.h"

#include <QDateTime>
#include <QUrl>

#include <memory>
#include <vector>

namespace CardDav
{

using namespace Xml;

namespace
{

// Multiget requests name this many cards each: few requests, answers of a few MB at most.
constexpr int kFetchBatch = 100;
// Redirects followed for one request: up to six sends in all, and a sixth redirect in a row
// throws.
constexpr int kMaxRedirects = 5;

// Makes one line for an error message from the status and the first 300 bytes of the body, with
// runs of white space folded: a 403 with "Access", a line break and "denied" gives "status 403:
// Access denied".
QString StatusText(const HttpReply& reply)
{
    QString body = QString::fromUtf8(reply.body.left(300)).simplified();
    return body.isEmpty() ? QStringLiteral("status %1").arg(reply.status)
                          : QStringLiteral("status %1: %2").arg(reply.status).arg(body);
}

// Compares the spelling only and looks nothing up, so another name for this machine does not count
// as local.
bool IsLocalHost(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// For text placed inside the hand-built XML bodies: a book name or sync token with "&" or "<" in
// it would otherwise break the request.
QByteArray Escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QString NormalUrl(const QString& url)
{
    QUrl u(url);
    u.setPath(QUrl::fromPercentEncoding(u.path(QUrl::FullyEncoded).toUtf8()), QUrl::DecodedMode);
    return u.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

Client::Client(Http& http, Account account) : http_(http), account_(std::move(account))
{
    QString server = account_.server.trimmed();
    // The scheme is added before parsing, because QUrl would take the "host" of "host:8443" for a
    // scheme.
    if (!server.contains(QLatin1String("://")))
        server.prepend(QLatin1String("https://"));
    const QUrl url(server);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw RolvikError(
            QStringLiteral("\"%1\" is not the address of a server.").arg(account_.server));
    // Plain http needs both the user's leave and a local host; either one alone still throws.
    if (scheme == QLatin1String("http") && !(account_.allowHttp && IsLocalHost(url.host())))
        throw RolvikError(QStringLiteral("The address %1 is plain http, which would send the "
                                         "password and every contact unencrypted. Use https; "
                                         "plain http is allowed only for a server on this "
                                         "machine, with \"allow plain http\" ticked.")
                              .arg(server));
    // One slash at the end, however many the user typed ("https://host/" stays, and never
    // becomes "https://host//": StripTrailingSlash keeps a lone root slash).
    QString normal = url.toString();
    while (normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    account_.server = normal + QLatin1Char('/');
    // Built once here and sent with each request, so a changed password needs a new Client.
    authorization_ =
        "Basic " + (account_.user + QLatin1Char(':') + account_.password).toUtf8().toBase64();
}

// Sends one request and follows its redirects. A depth below zero leaves the Depth header out, as
// for PUT, DELETE and MKCOL. Statuses other than 401 and the four redirects go back to the caller,
// who decides what they mean.
HttpReply Client::Send(QByteArray method, QString url, const QByteArray& body, int depth,
                       QList<std::pair<QByteArray, QByteArray>> headers)
{
    const QUrl origin(account_.server);
    if (depth >= 0)
        headers.emplace_back("Depth", QByteArray::number(depth));
    // PUT brings its own content type in the headers; the other bodies sent here are XML.
    if (!body.isEmpty() && method != "PUT")
        headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
    for (int hop = 0;; ++hop) {
        const QUrl target(url);
        // The password goes only where the user sent it: the same scheme, host and port.
        if (!IsOnServer(url))
            throw RolvikError(QStringLiteral("The server %1 sends us on to %2, another server; "
                                             "nothing was sent there. Enter that address if "
                                             "it is the right one.")
                                  .arg(origin.host(), target.toString(QUrl::RemoveUserInfo)));
        // Built anew for each hop with the same method and body, because a PROPFIND or REPORT
        // turned into a GET by a 301 or 302 would lose its question. The login is added to this
        // copy and not to the shared headers, so it does not pile up.
        HttpRequest request{method, url, headers, body, cancelled_};
        request.headers.emplace_back("Authorization", authorization_);
        ++requests_;
        HttpReply reply = http_.Send(request);
        if (reply.status == 401)
            throw RolvikError(QStringLiteral("The server %1 does not accept the user name and "
                                             "password.")
                                  .arg(origin.host()));
        const bool redirect = reply.status == 301 || reply.status == 302 || reply.status == 307 ||
                              reply.status == 308;
        if (!redirect)
            return reply;
        if (hop == kMaxRedirects)
            throw RolvikError(
                QStringLiteral("The server %1 sends us round in circles.").arg(origin.host()));
        url = target.resolved(QUrl(QString::fromUtf8(reply.Header("location")))).toString();
    }
}

// A relative address has no scheme or host and so fails here, which is why hrefs are resolved
// against the address asked before they are tested.
bool Client::IsOnServer(const QString& url) const
{
    const QUrl origin(account_.server), target(url);
    return target.scheme() == origin.scheme() && target.host() == origin.host() &&
           target.port() == origin.port();
}

// The test for cards in listings. Unlike IsOnServer it also records what it turns down, so call it
// only for addresses that would otherwise be used.
bool Client::OnServer(const QString& url)
{
    if (IsOnServer(url))
        return true;
    // Nothing is ever sent there (no password leaves for another host), so such a card could
    // never be written back: it is left out of every listing, and named once.
    if (!refused_.contains(url))
        refused_ << url;
    return false;
}

// For requests where anything but 207 is an error. Principal, ChangesSince and FetchAll call Send
// themselves, because another status tells them to try something else.
HttpReply Client::Multistatus(const QByteArray& method, const QString& url, const QByteArray& body,
                              int depth)
{
    HttpReply reply = Send(method, url, body, depth);
    if (reply.status != 207)
        throw RolvikError(QStringLiteral("The server does not answer %1 at %2 as a CardDAV "
                                         "server does (%3).")
                              .arg(QString::fromLatin1(method), url, StatusText(reply)));
    return reply;
}

QString Client::Principal()
{
    static const QByteArray ask =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop>"
        "<d:current-user-principal/></d:prop></d:propfind>";
    const QUrl server(account_.server);
    QStringList tries;
    if (server.path().size() > 1)
        tries << account_.server;
    tries << server.resolved(QUrl(QStringLiteral("/.well-known/carddav"))).toString()
          << server.resolved(QUrl(QStringLiteral("/"))).toString();
    QString failures;
    for (const QString& at : tries) {
        const HttpReply reply = Send("PROPFIND", at, ask, 0);
        // An unsuitable status only adds a line to the final message and the next address is
        // tried. A rejected password or a redirect to another server throws in Send and ends the
        // search at once.
        if (reply.status != 207) {
            failures += QStringLiteral("\n  %1: %2").arg(at, StatusText(reply));
            continue;
        }
        const Node root = ParseXml(reply.body, at);
        for (const Node* response : root.All(QStringLiteral("response")))
            for (const Node* propstat : response->All(QStringLiteral("propstat"))) {
                const QString href =
                    propstat->Text({"prop", "current-user-principal", "href"}).trimmed();
                // The first href that is not empty wins. A propstat for a property the server
                // lacks has no href inside, so its status needs no check.
                if (!href.isEmpty())
                    return QUrl(at).resolved(QUrl(href)).toString();
            }
        failures += QStringLiteral("\n  %1: no current-user-principal").arg(at);
    }
    throw RolvikError(
        QStringLiteral("No CardDAV service was found at %1:%2").arg(account_.server, failures));
}

// A user may have several homes, and each href is resolved against the principal's address. The
// result is never empty, which Make relies on when it takes the first.
QStringList Client::Homes()
{
    const QString principal = Principal();
    static const QByteArray ask =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop><c:addressbook-home-set/></d:prop>"
        "</d:propfind>";
    const Node root = ParseXml(Multistatus("PROPFIND", principal, ask, 0).body, principal);
    QStringList homes;
    for (const Node* response : root.All(QStringLiteral("response")))
        for (const Node* propstat : response->All(QStringLiteral("propstat")))
            if (const Node* prop = propstat->Child(QStringLiteral("prop")))
                if (const Node* set = prop->Child(QStringLiteral("addressbook-home-set"), kCardDav))
                    for (const Node* href : set->All(QStringLiteral("href")))
                        homes << QUrl(principal).resolved(QUrl(href->text.trimmed())).toString();
    if (homes.isEmpty())
        throw RolvikError(QStringLiteral("The server %1 names no address book home for this user.")
                              .arg(QUrl(account_.server).host()));
    return homes;
}

QList<AddressBook> Client::Discover()
{
    const QStringList homes = Homes();
    static const QByteArray askBooks =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop><d:resourcetype/><d:displayname/>"
        "<d:sync-token/></d:prop>"
        "</d:propfind>";
    QList<AddressBook> books;
    for (const QString& at : homes) {
        // Depth 1 returns the home itself along with what lies directly in it; the resource type
        // below sorts out which of them are address books.
        const Node root = ParseXml(Multistatus("PROPFIND", at, askBooks, 1).body, at);
        for (const Node* response : root.All(QStringLiteral("response"))) {
            AddressBook book;
            bool isBook = false;
            book.url =
                NormalUrl(QUrl(at).resolved(QUrl(response->Text({"href"}).trimmed())).toString());
            for (const Node* propstat : response->All(QStringLiteral("propstat"))) {
                // A server groups properties by status, so one response can hold a 200 block with
                // the name and a 404 block with the properties it lacks. Only the good blocks
                // count, and isBook adds up over them.
                if (!StatusOk(propstat->Text({"status"})))
                    continue;
                const Node* prop = propstat->Child(QStringLiteral("prop"));
                if (!prop)
                    continue;
                if (const Node* type = prop->Child(QStringLiteral("resourcetype")))
                    isBook = isBook || type->Child(QStringLiteral("addressbook"), kCardDav);
                if (const Node* name = prop->Child(QStringLiteral("displayname")))
                    book.name = name->text.trimmed();
                if (prop->Child(QStringLiteral("sync-token")))
                    book.syncToken = !prop->Text({"sync-token"}).trimmed().isEmpty();
            }
            if (isBook) {
                // A book without a display name is called after the last part of its path. The
                // slash is stripped first, since the file name of ".../contacts/" is empty while
                // ".../contacts" gives "contacts".
                if (book.name.isEmpty())
                    book.name = QUrl(book.url).adjusted(QUrl::StripTrailingSlash).fileName();
                books << book;
            }
        }
    }
    return books;
}

AddressBook Client::Make(const QString& name)
{
    QString homeUrl = Homes().front();
    if (!homeUrl.endsWith(QLatin1Char('/')))
        homeUrl += QLatin1Char('/');
    QString segment;
    // Only ASCII letters and digits survive, in lower case, and any other character becomes a
    // dash: "My Café" gives "my-caf-". The time in base 36 added below keeps two books of the same
    // name apart.
    for (const QChar c : name)
        segment += c.isLetterOrNumber() && c.unicode() < 128 ? c.toLower() : QChar(u'-');
    segment += QLatin1Char('-') + QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
    const QString url = homeUrl + segment + QLatin1Char('/');
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:mkcol xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop><d:resourcetype>"
        "<d:collection/><c:addressbook/></d:resourcetype><d:displayname>" +
        Escaped(name) + "</d:displayname></d:prop></d:set></d:mkcol>";
    const HttpReply reply = Send("MKCOL", url, body, -1);
    if (reply.status != 201)
        throw RolvikError(QStringLiteral("The server did not make the address book \"%1\" (%2).")
                              .arg(name, StatusText(reply)));
    // The server is asked again so that the result carries its own name for the book and says
    // whether sync-collection is offered. If the new book is not listed yet, the fallback claims
    // no sync token.
    for (const AddressBook& book : Discover())
        if (book.url == NormalUrl(url))
            return book;
    return {NormalUrl(url), name, false};
}

// Asks for the direct members changed since the token. Nothing returned means only that this way
// is closed; other failures throw, so a passing server error is not taken for missing support.
std::optional<Client::Changes> Client::ChangesSince(const QString& book, const QByteArray& token)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection "
                            "xmlns:d=\"DAV:\"><d:sync-token>" +
                            Escaped(QString::fromUtf8(token)) +
                            "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/>"
                            "</d:prop></d:sync-collection>";
    const HttpReply reply = Send("REPORT", book, body, 0);
    // No sync-collection here, or a token the server has forgotten: the caller lists all.
    if (reply.status == 403 || reply.status == 409 || reply.status == 400 || reply.status == 404 ||
        reply.status == 405 || reply.status == 501)
        return std::nullopt;
    if (reply.status != 207)
        throw RolvikError(QStringLiteral("The server does not list the changes of %1 (%2).")
                              .arg(book, StatusText(reply)));
    const Node root = ParseXml(reply.body, book);
    Changes changes;
    changes.token = root.Text({"sync-token"}).trimmed().toUtf8();
    const QString self = NormalUrl(book);
    for (const Node* response : root.All(QStringLiteral("response"))) {
        Member member;
        member.url =
            NormalUrl(QUrl(book).resolved(QUrl(response->Text({"href"}).trimmed())).toString());
        // An entry for the book itself is not a card. A 507 on it marks the list as cut short, and
        // the members read so far are still good because the returned token continues after them.
        if (member.url == self) {
            changes.truncated =
                changes.truncated || response->Text({"status"}).contains(QLatin1String(" 507"));
            continue;
        }
        if (!OnServer(member.url))
            continue;
        // A 404 on the response as a whole means the card was removed, so it is kept without an
        // ETag. The leading space ties the match to the code in a line such as "HTTP/1.1 404 Not
        // Found".
        if (response->Text({"status"}).contains(QLatin1String(" 404"))) {
            member.gone = true;
        } else {
            for (const Node* propstat : response->All(QStringLiteral("propstat")))
                if (StatusOk(propstat->Text({"status"})))
                    member.etag = Etag(propstat->Text({"prop", "getetag"}));
            // With no ETag there is no version to compare later, so the entry is left out.
            if (member.etag.isEmpty())
                continue;
        }
        changes.members << member;
    }
    return changes;
}

QList<Member> Client::List(const QString& book)
{
    static const QByteArray ask =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop>"
        "<d:getetag/><d:resourcetype/></d:prop></d:propfind>";
    const Node root = ParseXml(Multistatus("PROPFIND", book, ask, 1).body, book);
    const QString self = NormalUrl(book);
    QList<Member> members;
    for (const Node* response : root.All(QStringLiteral("response"))) {
        Member member;
        member.url =
            NormalUrl(QUrl(book).resolved(QUrl(response->Text({"href"}).trimmed())).toString());
        bool collection = false;
        // Unlike ChangesSince, this has no token to continue from, and a card left off a partial
        // list would look like one that was removed.
        if (member.url == self && response->Text({"status"}).contains(QLatin1String(" 507")))
            throw RolvikError(QStringLiteral("The server listed only part of %1 (507, "
                                             "\"insufficient storage\"), so nothing was changed "
                                             "from it.")
                                  .arg(book));
        for (const Node* propstat : response->All(QStringLiteral("propstat"))) {
            if (!StatusOk(propstat->Text({"status"})))
                continue;
            if (const Node* prop = propstat->Child(QStringLiteral("prop"))) {
                member.etag = member.etag.isEmpty() ? Etag(prop->Text({"getetag"})) : member.etag;
                if (const Node* type = prop->Child(QStringLiteral("resourcetype")))
                    collection = collection || type->Child(QStringLiteral("collection"));
            }
        }
        // OnServer comes last because it records what it refuses: the book itself, collections and
        // entries without an ETag must not show up there as refused cards.
        if (member.url != self && !collection && !member.etag.isEmpty() && OnServer(member.url))
            members << member;
    }
    return members;
}

QList<Card> Client::Fetch(const QString& book, const QStringList& urls,
                          const std::function<bool(qsizetype)>& fetched)
{
    QList<Card> cards;
    const auto onServer = [this](const QString& url) { return OnServer(url); };
    // For 250 addresses this sends three requests, for 100, 100 and 50 cards, and reports 100, 200
    // and 250. An empty list sends nothing and makes no report.
    for (qsizetype from = 0; from < urls.size(); from += kFetchBatch) {
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:addressbook-multiget "
                          "xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>"
                          "<d:getetag/><c:address-data/></d:prop>";
        for (qsizetype i = from; i < std::min(urls.size(), from + kFetchBatch); ++i)
            body += "<d:href>" + Escaped(QUrl(urls[i]).path(QUrl::FullyEncoded)) + "</d:href>";
        body += "</c:addressbook-multiget>";
        ReadCards(Multistatus("REPORT", book, body, 1).body, book, onServer,
                  [&cards](Card&& card) { cards << std::move(card); });
        // Stopping is not an error: the cards read so far are returned, so the caller must
        // remember that it asked for the stop.
        if (fetched && !fetched(std::min(urls.size(), from + kFetchBatch)))
            break;
    }
    return cards;
}

bool Client::FetchAll(const QString& book, const std::function<void(Card&&)>& take)
{
    static const QByteArray ask =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:addressbook-query xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop><d:getetag/><c:address-data/>"
        "</d:prop></c:addressbook-query>";
    const HttpReply reply = Send("REPORT", book, ask, 1);
    // False comes back before any card has gone to take, so the caller can fall back to List and
    // Fetch without getting a card twice. A rejected login still throws in Send.
    if (reply.status != 207)
        return false;
    ReadCards(
        reply.body, book, [this](const QString& url) { return OnServer(url); }, take);
    return true;
}

Written Client::Put(const QString& url, const QByteArray& vcard, const QByteArray& etag)
{
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "text/vcard; charset=utf-8"}};
    // The condition keeps a write from covering someone else's: without an ETag the card must not
    // exist yet, with one it must be unchanged. If it fails, the server answers 412, which comes
    // back in the status with Ok() false.
    if (etag.isEmpty())
        headers.emplace_back("If-None-Match", "*");
    else
        headers.emplace_back("If-Match", etag);
    const HttpReply reply = Send("PUT", url, vcard, -1, headers);
    // The ETag stays empty when the server does not send one, so the caller cannot count on
    // knowing the version just written.
    Written written{reply.status, reply.Header("etag"), {}};
    if (!written.Ok())
        written.reason = StatusText(reply);
    return written;
}

Written Client::Delete(const QString& url, const QByteArray& etag)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    // An empty ETag means the opposite of what it does in Put: no condition at all, so whatever is
    // at the address is deleted.
    if (!etag.isEmpty())
        headers.emplace_back("If-Match", etag);
    const HttpReply reply = Send("DELETE", url, {}, -1, headers);
    Written written{reply.status, {}, {}};
    // A card already gone gets no reason, but Ok() is still false for a 404, so a caller content
    // with that outcome has to check the status itself.
    if (!written.Ok() && reply.status != 404)
        written.reason = StatusText(reply);
    return written;
}

} // namespace CardDav
