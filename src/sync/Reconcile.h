#pragma once

#include "book/DataPaths.h"
#include "book/Record.h"
#include "book/Records.h"
#include "interchange/VCard.h"
#include "sync/CardDav.h"
#include "sync/Sync.h"
#include "sync/SyncState.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The decisions of a sync, apart from the network and the disk: from what the last sync left,
// what the group holds now and what the server changed, what to write here and what to send.
// Tests drive these without a server.
namespace Sync
{

// One record of the group as this sync sees it.
struct Local {
    QString record;
    QString uid;
    ContactRecord contact;
    QString photoPath;  // empty: none
    QByteArray text;    // hash of its card without the photo
    QByteArray photoId; // the photo file's size and time; empty: none
    mutable std::optional<QByteArray> photoHash = {};
};

// The group as it is on disk now.
struct Group {
    std::vector<Local> records;
    QHash<QString, size_t> byName; // case-folded record name
    QHash<QString, size_t> byUid;

    const Local* Find(const QString& record) const;
};

// `knownUids`: case-folded record -> the UID the state gave its card, for records that keep
// none of their own.
Group ReadGroup(const DataPaths& paths, const QString& groupName,
                const QHash<QString, QString>& knownUids);
QHash<QString, QString> KnownUids(const State& state);

QByteArray Sha1(const QByteArray& bytes);
// The photo's hash, read only when its file's size or time says it may have changed.
const QByteArray& PhotoHash(const Local& local);
// Whether the record is as it was when both sides last agreed.
bool Unchanged(const Local& local, const Known& k);
// Remembers the record as both sides now hold it; `card`: the server's card without its photo,
// or what we sent.
void Agree(Known& k, const Local& local, const QByteArray& card);

// The card we send for a record (vCard 3.0, the version every CardDAV server must take) with
// its photo inline, and the same without the photo.
QByteArray CardOf(const Local& local);
QByteArray TextCardOf(const Local& local);
// A card without its photo lines, as the state keeps the card both sides agreed on.
QByteArray WithoutPhoto(const QByteArray& card);

// A server card as it arrives, read and checked.
struct Arrived {
    CardDav::Card card;
    VCard::Imported imported;
    QByteArray photo;         // as a record keeps it
    bool photoUnread = false; // the card has one that could not be read: ours stays
};
// Reads a card; none, with the reason in `notes`, when it cannot be taken.
std::optional<Arrived> ReadArrived(const CardDav::Card& card, QStringList& notes);
// Whether the record and the card hold the same contact.
bool Same(const Local& local, const Arrived& arrived);

// What the server's changes do here.
struct Plan {
    std::vector<Records::Write> writes;
    QStringList erase;
    QStringList erasedForGone;        // the records `erase` holds because their cards were removed
    QSet<QString> agreed;             // case-folded records written as the server has them
    QSet<QString> merged;             // case-folded records written from a merge, to be sent back
    QHash<QString, QByteArray> bases; // case-folded record -> the card it was written from
};

// Decides, and updates the state's entries to what the plan leaves (which the caller saves only
// once the plan is on disk). `gone`: addresses the server removed.
Plan Reconcile(State& state, const Group& group, const std::vector<Arrived>& arrived,
               const QSet<QString>& gone, Report& report);

// What goes to the server, in the order it goes: removals first (so that a UID a removed card
// held is free for a new one), then changes, then new cards.
struct Send {
    enum Kind { Remove, Change, Create } kind;
    size_t known = 0; // Remove, Change: the state's entry
    size_t local = 0; // Change, Create: the group's record
    QString url;      // Create: the new card's address
};
// A record renamed here keeps its card (its UID says which); the state's entry follows it.
std::vector<Send> Outgoing(State& state, const Group& group, const QString& book,
                           const QSet<QString>& listed,
                           const std::function<bool(const QString&)>& onServer);

} // namespace Sync
