#pragma once

#include "platform/Http.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A CardDAV server in memory, for sync tests that need no process: one user with one address
// book, an ETag and a card per address, a log of changes behind its sync tokens, and 412 for
// every write whose condition fails. Its tokens behave as Xandikos's do: a delta is the
// difference between two states, so a card made and removed in between is never named. The
// switches play what real servers do that ours must survive. Thread-safe, so a worker thread may
// sync against it while the test edits it.
class MemoryDav : public Http
{
  public:
    struct Switches {
        bool noEtagOnPut = false;      // SabreDAV: the body is stored changed, no ETag answered
        bool forgetTokens = false;     // every token but the newest is answered 403
        bool cutListings = false;      // a PROPFIND listing names half the cards, then 507
        int pageSize = 0;              // sync-collection answers at most this many, then 507
        bool uidConflicts = false;     // a new card whose UID another card has is refused (409)
        bool noSyncCollection = false; // REPORT sync-collection is answered 501
        bool noQuery = false;          // REPORT addressbook-query is answered 501
    };
    Switches switches;

    static QString Server() { return QStringLiteral("https://dav.test/"); }
    static QString Book() { return QStringLiteral("https://dav.test/u/book/"); }

    HttpReply Send(const HttpRequest& request) override;
    // A client of this server for a thread of its own (the background sync makes one per sync).
    std::unique_ptr<Http> Connection();

    // Another client's doings. Put gives the card's address (under the book, named `name`).
    QString Put(const QString& name, const QByteArray& card);
    void Remove(const QString& url);
    // Drops everything, as a server reset does; tokens from before are forgotten.
    void Reset();

    QMap<QString, QByteArray> Cards() const; // by address
    QByteArray Card(const QString& url) const;
    QByteArray Etag(const QString& url) const;
    // The requests answered so far ("PUT /u/book/x.vcf"), oldest first.
    QStringList Log() const;
    void ClearLog();
    // Runs once before the request that matches (method and a part of its address) is answered,
    // so a test can play another client acting in the middle of a sync.
    void Before(const QString& method, std::function<void()> act);

  private:
    struct Entry {
        QByteArray etag;
        QByteArray data;
        qint64 born = 0;    // the revision it last came into being
        qint64 changed = 0; // the revision of its last change
        bool gone = false;
    };
    HttpReply Answer(const HttpRequest& request);
    HttpReply Propfind(const QString& path, const QByteArray& body, int depth);
    HttpReply SyncCollection(const QByteArray& body);
    HttpReply Multiget(const QByteArray& body);
    HttpReply PutCard(const QString& path, const HttpRequest& request);
    HttpReply DeleteCard(const QString& path, const HttpRequest& request);
    void Store(const QString& path, const QByteArray& data);
    QByteArray Token() const;

    mutable std::recursive_mutex mutex_;
    QMap<QString, Entry> entries_; // by path
    qint64 revision_ = 1;
    qint64 forgottenBefore_ = 0;
    QStringList log_;
    std::vector<std::pair<QString, std::function<void()>>> before_;
};
