#pragma once

#include "platform/Http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A CardDAV client (RFC 6352 over WebDAV): finding the user's address books (RFC 6764),
// listing what changed in one (RFC 6578 sync-collection, else every member's ETag), fetching
// cards many at a time (addressbook-multiget), and conditional PUT and DELETE.
namespace CardDav
{

struct Account {
    QString server; // as the user typed it: "https://dav.example.org", a path may follow
    QString user;
    QString password;
    bool allowHttp = false; // plain http, and then only to this machine
};

struct AddressBook {
    QString url; // absolute, as the server spells its path
    QString name;
    bool syncToken = false; // the server offers sync-collection here
};

struct Member {
    QString url;
    QByteArray etag; // empty for one gone
    bool gone = false;
};

struct Card {
    QString url;
    QByteArray etag;
    QByteArray data;
};

struct Written {
    int status = 0;
    QByteArray etag; // the new ETag when the server said it
    QString reason;  // the server's words when it refused
    bool Ok() const { return status >= 200 && status < 300; }
};

class Client
{
  public:
    // Throws RolvikError when the address may not be used: not http(s), or plain http
    // without the user's leave or to another machine.
    Client(Http& http, Account account);

    QList<AddressBook> Discover();
    // A new address book under the user's home; throws when the server refuses.
    AddressBook Make(const QString& name);

    // What changed since the token: nothing when the server has no sync token for the book or
    // no longer knows this one (the caller lists every member then). An empty token lists all.
    struct Changes {
        QByteArray token;
        QList<Member> members;
        // The server stopped early (507): the token goes on from there, and more follows.
        bool truncated = false;
    };
    std::optional<Changes> ChangesSince(const QString& book, const QByteArray& token);
    // Every card of the book with its ETag; throws when the server lists only part of it.
    QList<Member> List(const QString& book);
    // The cards at these addresses (those still there), many per request; `fetched` is told
    // how many were asked for after each request, and stops the fetch by answering false.
    QList<Card> Fetch(const QString& book, const QStringList& urls,
                      const std::function<bool(qsizetype)>& fetched = {});
    // Every card of the book in one answer (an addressbook-query without a filter): for a first
    // sync, far cheaper than many multigets on servers that look up each address named
    // (Xandikos: 0.25 s for 3,000 cards against 2.5 s for each 100). None when the server does
    // not answer it (false). Each card goes to `take` as soon as it is read.
    bool FetchAll(const QString& book, const std::function<void(Card&&)>& take);
    // `etag` non-empty: only when the card still has it; else only when there is none yet.
    Written Put(const QString& url, const QByteArray& vcard, const QByteArray& etag);
    Written Delete(const QString& url, const QByteArray& etag);

    // Asked while each request waits for its answer; true stops it (Send throws).
    void SetCancelled(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

    // Requests sent so far (for the report and the benchmark).
    int Requests() const { return requests_; }
    // Cards the server listed at an address on another server, each once: left out.
    const QStringList& Refused() const { return refused_; }
    // Whether the address is on the server the user entered (scheme, host and port), the only
    // one anything is sent to.
    bool IsOnServer(const QString& url) const;

  private:
    HttpReply Send(QByteArray method, QString url, const QByteArray& body, int depth,
                   QList<std::pair<QByteArray, QByteArray>> headers = {});
    HttpReply Multistatus(const QByteArray& method, const QString& url, const QByteArray& body,
                          int depth);
    QString Principal();
    QStringList Homes();
    bool OnServer(const QString& url);

    Http& http_;
    Account account_;
    QByteArray authorization_;
    int requests_ = 0;
    QStringList refused_;
    std::function<bool()> cancelled_;
};

// The same address however the server and we spelled it (scheme and host case, escapes).
QString NormalUrl(const QString& url);

} // namespace CardDav
