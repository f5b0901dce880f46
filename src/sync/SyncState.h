#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What the last sync of a link left: the address book's sync token and, for every contact both
// sides hold, its card's address and ETag (empty: unknown, so the next sync fetches the card), its
// UID, its record and a hash of the record as it was then (so a change here is found from the group
// file alone, made offline or by another program). Written whole and atomically, only after what it
// records is on disk.
namespace Sync
{

struct Known {
    QString url;
    QByteArray etag;
    QString uid;
    QString record;
    // The record when both sides last agreed: its card's hash without the photo (empty: they
    // never did), its photo's hash and the photo file's size and time (empty: no photo).
    QByteArray local = {};
    QByteArray photo = {};
    QByteArray photoId = {};
    // The server's card then, without its photo, for merging changes made on both sides; empty
    // in a state from before that was kept (such a contact is then kept twice on a clash).
    QByteArray card = {};
};

struct State {
    QString book;
    QByteArray token;
    std::vector<Known> cards;

    // A missing file is an empty state; one that cannot be read throws RolvikError.
    static State Load(const QString& path);
    void Save(const QString& path) const;
};

} // namespace Sync
