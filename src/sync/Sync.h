#pragma once

#include "book/DataPaths.h"
#include "book/SyncLinks.h"
#include "sync/CardDav.h"

#include <QString>
#include <QStringList>

#include <functional>

// Two-way sync of a group with its CardDAV address book. Nothing is overwritten silently: a
// contact changed on both sides since the last sync is kept twice (the server's version as
// "<name> (from server)"), one removed on one side and changed on the other is kept, and every
// local change is one atomic change of the group with its history, so Undo takes a sync back.
namespace Sync
{

struct Report {
    QString group;
    QString book;
    QStringList sent;         // records sent to the server
    QStringList received;     // records written from the server's cards
    QStringList deletedHere;  // records removed because their card was
    QStringList deletedThere; // cards removed because their record was
    QStringList conflicts;    // what was kept twice or kept back, as the user reads it
    QStringList refused;      // "Name: the server's reason"
    QStringList notes;        // photos the server's cards took away, damaged cards
    int requests = 0;
    bool cancelled = false;
    // The report as the user reads it and saves it.
    QString Text() const;
};

// Called between requests with how far the sync is; false stops it at once (what was done
// stays done and recorded, and the next sync goes on from there).
using Progress = std::function<bool(int done, int total)>;

// Syncs the link's group. Throws RolvikError when the server cannot be reached or answers
// wrongly before anything was changed, or when the group no longer exists; a failure part way
// leaves the group and the state consistent, and the next sync resumes.
Report Run(const DataPaths& paths, const SyncLinks::Link& link, CardDav::Client& client,
           const Progress& progress = {});

} // namespace Sync
