/*
 * Acts as a CardDAV server in memory, with one address book under one home, so that sync code can
 * be tested without a network. Requests enter through Send, which logs them, runs a prepared
 * action if one matches, and passes them to Answer for dispatch by method. Tests change and
 * inspect the same entries directly through Put, Remove, Cards and the like. Each change takes the
 * next number of one revision counter, from which ETags and sync tokens are made; deleted cards
 * stay as marked entries so that a later sync can report them. A mutex guards this state at each
 * public entry.
 */
#include "support/MemoryDav.h"

#include <QRegularExpression>
#include <QUrl>

namespace
{

const QString kHome = QStringLiteral("/u/");
const QString kBook = QStringLiteral("/u/book/");
const QByteArray kTokenPrefix = "https://dav.test/sync/";

// Needed for card data and paths placed inside XML: a raw "&" or "<" would make the reply
// malformed.
QByteArray Escaped(const QByteArray& text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

QByteArray Multistatus(const QByteArray& inner, const QByteArray& token = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:multistatus xmlns:d=\"DAV:\" "
           "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">" +
           inner + (token.isEmpty() ? QByteArray() : "<d:sync-token>" + token + "</d:sync-token>") +
           "</d:multistatus>";
}

QByteArray Response(const QString& href, const QByteArray& props)
{
    return "<d:response><d:href>" + Escaped(href.toUtf8()) + "</d:href><d:propstat><d:prop>" +
           props + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

QByteArray StatusResponse(const QString& href, const char* status)
{
    return "<d:response><d:href>" + Escaped(href.toUtf8()) + "</d:href><d:status>HTTP/1.1 " +
           status + "</d:status></d:response>";
}

// The name is matched without regard to case and the first match wins. A missing header gives an
// empty value, which callers treat as "no condition".
QByteArray HeaderOf(const HttpRequest& request, const char* name)
{
    for (const auto& [key, value] : request.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// UID must stand at the start of a line, so text such as "X-UID:" does not match. A card without
// one gives an empty result.
QByteArray UidOf(const QByteArray& card)
{
    static const QRegularExpression uid(QStringLiteral("(?:^|\\n)UID:([^\\r\\n]*)"));
    return uid.match(QString::fromUtf8(card)).captured(1).toUtf8();
}

HttpReply Status(int status)
{
    return {status, {}, {}};
}

} // namespace

// Each connection only holds a reference to this server, so the server must outlive it. Several
// connections see the same cards and share one log.
std::unique_ptr<Http> MemoryDav::Connection()
{
    struct Forward : Http {
        MemoryDav& server;
        explicit Forward(MemoryDav& s) : server(s) {}
        HttpReply Send(const HttpRequest& request) override { return server.Send(request); }
    };
    return std::make_unique<Forward>(*this);
}

HttpReply MemoryDav::Send(const HttpRequest& request)
{
    std::lock_guard lock(mutex_);
    const QString path = QUrl(request.url).path();
    // Logged before anything is decided, so refused requests appear too. A REPORT also gets its
    // kind, as in "REPORT /u/book/ sync", which lets a test or a Before action pick out one kind.
    log_ << QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
    if (request.method == "REPORT")
        log_.back() += request.body.contains("sync-collection")        ? QStringLiteral(" sync")
                       : request.body.contains("addressbook-multiget") ? QStringLiteral(" multiget")
                                                                       : QStringLiteral(" query");
    // At most one action runs per request: the first registered whose text begins the log line. It
    // is removed before it runs, so it fires once. Running it ahead of Answer lets a test change a
    // card just before a PUT or DELETE checks its ETag.
    for (auto it = before_.begin(); it != before_.end(); ++it)
        if (log_.back().startsWith(it->first)) {
            const auto act = std::move(it->second);
            before_.erase(it);
            act();
            break;
        }
    // The last character of Server() is cut off, so an address without a path still matches. Other
    // servers' addresses get 404.
    if (!QUrl(request.url).toString().startsWith(Server().chopped(1)))
        return Status(404);
    return Answer(request);
}

HttpReply MemoryDav::Answer(const HttpRequest& request)
{
    const QString path = QUrl(request.url).path();
    // A missing Depth becomes -1, which Propfind treats like 1: anything but 0 lists the children.
    const int depth =
        HeaderOf(request, "Depth").isEmpty() ? -1 : HeaderOf(request, "Depth").toInt();
    if (request.method == "PROPFIND")
        return Propfind(path, request.body, depth);
    if (request.method == "REPORT" && path == kBook) {
        if (request.body.contains("sync-collection"))
            return switches.noSyncCollection ? Status(501) : SyncCollection(request.body);
        if (request.body.contains("addressbook-multiget"))
            return Multiget(request.body);
        if (request.body.contains("addressbook-query")) {
            if (switches.noQuery)
                return Status(501);
            // The query's filter is not evaluated; all live cards come back with their data.
            QByteArray inner;
            for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
                if (!it->gone)
                    inner += Response(it.key(), "<d:getetag>" + it->etag +
                                                    "</d:getetag><c:address-data>" +
                                                    Escaped(it->data) + "</c:address-data>");
            return {207, {}, Multistatus(inner)};
        }
        return Status(400);
    }
    if (request.method == "GET") {
        const auto it = entries_.constFind(path);
        if (it == entries_.cend() || it->gone)
            return Status(404);
        return {200, {{"etag", it->etag}}, it->data};
    }
    if (request.method == "PUT" && path.startsWith(kBook) && path != kBook)
        return PutCard(path, request);
    if (request.method == "DELETE" && path.startsWith(kBook) && path != kBook)
        return DeleteCard(path, request);
    return Status(405);
}

HttpReply MemoryDav::Propfind(const QString& path, const QByteArray& body, int depth)
{
    // The discovery questions are answered from the body alone, whatever the path. A client is led
    // to the home /u/, and a listing of that with depth 1 shows the book.
    if (body.contains("current-user-principal"))
        return {207,
                {},
                Multistatus(Response(path, "<d:current-user-principal><d:href>" + kHome.toUtf8() +
                                               "</d:href></d:current-user-principal>"))};
    if (body.contains("addressbook-home-set"))
        return {207,
                {},
                Multistatus(Response(path, "<c:addressbook-home-set><d:href>" + kHome.toUtf8() +
                                               "</d:href></c:addressbook-home-set>"))};
    const QByteArray bookProps = "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"
                                 "<d:displayname>Contacts</d:displayname><d:sync-token>" +
                                 Token() + "</d:sync-token>";
    if (path == kHome) {
        QByteArray inner = Response(kHome, "<d:resourcetype><d:collection/></d:resourcetype>");
        if (depth != 0)
            inner += Response(kBook, bookProps);
        return {207, {}, Multistatus(inner)};
    }
    if (path == kBook) {
        QByteArray inner = Response(kBook, bookProps);
        if (depth != 0) {
            QStringList live;
            for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
                if (!it->gone)
                    live << it.key();
            // With cutListings only half of the cards are listed, rounded down: 2 of 5. The 507
            // entry for the book itself then tells the client that the listing is incomplete, so
            // absent cards must not be taken for deleted ones.
            const qsizetype shown = switches.cutListings ? live.size() / 2 : live.size();
            for (qsizetype i = 0; i < shown; ++i)
                inner += Response(live[i], "<d:getetag>" + entries_[live[i]].etag +
                                               "</d:getetag><d:resourcetype/>");
            if (shown < live.size())
                inner += StatusResponse(kBook, "507 Insufficient Storage");
        }
        return {207, {}, Multistatus(inner)};
    }
    const auto it = entries_.constFind(path);
    if (it == entries_.cend() || it->gone)
        return Status(404);
    return {207, {}, Multistatus(Response(path, "<d:getetag>" + it->etag + "</d:getetag>"))};
}

// Reports what changed after the revision in the client's token. An empty token means a first sync
// and starts from 0, without the checks that can refuse a token.
HttpReply MemoryDav::SyncCollection(const QByteArray& body)
{
    static const QRegularExpression tokenOf(QStringLiteral("<d:sync-token>(.*?)</d:sync-token>"));
    const QByteArray token = tokenOf.match(QString::fromUtf8(body)).captured(1).trimmed().toUtf8();
    qint64 since = 0;
    if (!token.isEmpty()) {
        bool ok = token.startsWith(kTokenPrefix);
        since = ok ? token.mid(kTokenPrefix.size()).toLongLong(&ok) : 0;
        // Refused are malformed tokens, those from before the last Reset and those ahead of the
        // current revision. With forgetTokens only the current revision passes. The
        // valid-sync-token error tells the client to start again without a token.
        if (!ok || since < forgottenBefore_ || since > revision_ ||
            (switches.forgetTokens && since != revision_))
            return {403,
                    {},
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:error xmlns:d=\"DAV:\">"
                    "<d:valid-sync-token/></d:error>"};
    }
    std::vector<std::pair<qint64, QString>> changes;
    // A card both created and deleted after the token is left out, since the client never knew it.
    // Born at 4 and deleted at 9, it is reported as gone for token 5 but not mentioned for token
    // 3.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        if (it->changed > since && !(it->gone && it->born > since))
            changes.emplace_back(it->changed, it.key());
    // The order by revision is what makes paging work. With pageSize 2 and changes at 3, 5 and 8,
    // the page holds 3 and 5 and the token says 5, so the next request gets 8. Unsorted, a cut
    // could skip changes for good.
    std::sort(changes.begin(), changes.end());
    qint64 upTo = revision_;
    const bool cut = switches.pageSize > 0 && changes.size() > size_t(switches.pageSize);
    if (cut) {
        changes.resize(size_t(switches.pageSize));
        upTo = changes.back().first;
    }
    QByteArray inner;
    for (const auto& [rev, path] : changes) {
        const Entry& e = entries_[path];
        inner += e.gone ? StatusResponse(path, "404 Not Found")
                        : Response(path, "<d:getetag>" + e.etag + "</d:getetag>");
    }
    // The 507 entry for the book marks a cut page, telling the client to ask again with the new
    // token.
    if (cut)
        inner += StatusResponse(kBook, "507 Insufficient Storage");
    return {207, {}, Multistatus(inner, kTokenPrefix + QByteArray::number(upTo))};
}

HttpReply MemoryDav::Multiget(const QByteArray& body)
{
    static const QRegularExpression hrefs(QStringLiteral("<d:href>(.*?)</d:href>"));
    QByteArray inner;
    for (const auto& m : hrefs.globalMatch(QString::fromUtf8(body))) {
        // Undoes the percent encoding and the XML escape of "&", so that the path matches the
        // plain keys of entries_.
        const QString path =
            QUrl::fromPercentEncoding(m.captured(1).toUtf8()).replace(QLatin1String("&amp;"), "&");
        const auto it = entries_.constFind(path);
        // A missing or deleted card gets its own 404 entry, and the others are still delivered.
        if (it == entries_.cend() || it->gone)
            inner += StatusResponse(path, "404 Not Found");
        else
            inner += Response(path, "<d:getetag>" + it->etag + "</d:getetag><c:address-data>" +
                                        Escaped(it->data) + "</c:address-data>");
    }
    return {207, {}, Multistatus(inner)};
}

HttpReply MemoryDav::PutCard(const QString& path, const HttpRequest& request)
{
    const auto it = entries_.constFind(path);
    const bool exists = it != entries_.cend() && !it->gone;
    const QByteArray ifMatch = HeaderOf(request, "If-Match");
    // If-Match demands that the card still exists with exactly this ETag, so an update based on an
    // old copy gets 412 and changes nothing.
    if (!ifMatch.isEmpty() && (!exists || it->etag != ifMatch))
        return Status(412);
    // "If-None-Match: *" allows creation only. A deleted card counts as absent, so its path can be
    // used again.
    if (HeaderOf(request, "If-None-Match") == "*" && exists)
        return Status(412);
    const QByteArray uid = UidOf(request.body);
    // Another live card with the same UID blocks the write, and the reply names its path. The
    // card's own path is skipped, or no card could be updated.
    if (switches.uidConflicts && !uid.isEmpty())
        for (auto e = entries_.cbegin(); e != entries_.cend(); ++e)
            if (e.key() != path && !e->gone && UidOf(e->data) == uid)
                return {409,
                        {},
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:error xmlns:d=\"DAV:\" "
                        "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><c:no-uid-conflict><d:href>" +
                            Escaped(e.key().toUtf8()) + "</d:href></c:no-uid-conflict></d:error>"};
    QByteArray data = request.body;
    // Plays a server that alters cards on storing: a PRODID line is added where none exists. The
    // stored bytes then differ from those sent, and the reply below carries no ETag, so the client
    // has to fetch the card to learn both.
    if (switches.noEtagOnPut && !data.contains("\nPRODID:"))
        data.replace("VERSION:3.0\r\n",
                     "VERSION:3.0\r\nPRODID:-//Sabre//Sabre VObject 4.5//EN\r\n");
    Store(path, data);
    if (switches.noEtagOnPut)
        return Status(exists ? 204 : 201);
    return {exists ? 204 : 201, {{"etag", entries_[path].etag}}, {}};
}

HttpReply MemoryDav::DeleteCard(const QString& path, const HttpRequest& request)
{
    const auto it = entries_.find(path);
    if (it == entries_.end() || it->gone)
        return Status(404);
    const QByteArray ifMatch = HeaderOf(request, "If-Match");
    if (!ifMatch.isEmpty() && it->etag != ifMatch)
        return Status(412);
    // The entry stays as a marker with a new revision, because SyncCollection can report a
    // deletion only from an entry it still finds.
    it->gone = true;
    it->changed = ++revision_;
    it->data.clear();
    it->etag.clear();
    return Status(204);
}

void MemoryDav::Store(const QString& path, const QByteArray& data)
{
    Entry& e = entries_[path];
    e.changed = ++revision_;
    // A new card, or one put back after deletion, gets a new birth revision; an update keeps the
    // old one. SyncCollection relies on this to tell whether a client can have known the card.
    if (e.gone || e.born == 0)
        e.born = e.changed;
    e.gone = false;
    e.data = data;
    // The ETag comes from the revision, so each store gives a new one, even for equal data:
    // revision 7 gives "r7", quotes included.
    e.etag = "\"r" + QByteArray::number(e.changed) + '"';
}

QByteArray MemoryDav::Token() const
{
    return kTokenPrefix + QByteArray::number(revision_);
}

QString MemoryDav::Put(const QString& name, const QByteArray& card)
{
    std::lock_guard lock(mutex_);
    Store(kBook + name, card);
    // kBook begins with a slash, so the last character of Server() is dropped before joining.
    return Server().chopped(1) + kBook + name;
}

// Deletes as another client would, without an ETag check. An unknown or already deleted card uses
// up no revision.
void MemoryDav::Remove(const QString& url)
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(QUrl(url).path());
    if (it == entries_.end() || it->gone)
        return;
    it->gone = true;
    it->changed = ++revision_;
    it->data.clear();
    it->etag.clear();
}

void MemoryDav::Reset()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    // Clearing leaves no markers of deleted cards, so older tokens could not be answered correctly
    // and are refused from here on. The counter goes on rather than restarting, which keeps new
    // ETags different from earlier ones.
    forgottenBefore_ = ++revision_;
}

QMap<QString, QByteArray> MemoryDav::Cards() const
{
    std::lock_guard lock(mutex_);
    QMap<QString, QByteArray> out;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        if (!it->gone)
            out.insert(Server().chopped(1) + it.key(), it->data);
    return out;
}

QByteArray MemoryDav::Card(const QString& url) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(QUrl(url).path());
    // A deleted card also gives an empty result, because its data was cleared when it was marked.
    return it == entries_.cend() ? QByteArray() : it->data;
}

QByteArray MemoryDav::Etag(const QString& url) const
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(QUrl(url).path());
    return it == entries_.cend() ? QByteArray() : it->etag;
}

QStringList MemoryDav::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

void MemoryDav::ClearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

// The text is compared with the start of the log line, so "PUT" matches any PUT, and "PUT
// /u/book/a.vcf" narrows it to paths beginning that way.
void MemoryDav::Before(const QString& method, std::function<void()> act)
{
    std::lock_guard lock(mutex_);
    before_.emplace_back(method, std::move(act));
}
