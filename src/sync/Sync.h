#pragma once

#include "book/DataPaths.h"
#include "book/SyncLinks.h"
#include "sync/CardDav.h"

#include <QString>
#include <QStringList>

#include <functional>

// Two-way sync of a group with its CardDAV address book. Nothing is overwritten silently: a
// contact changed on both sides since the last sync is merged property by property, and kept
// twice (the server's version as "<name> (from server)") only where both changed the same
// property differently; one removed on one side and changed on the other is kept, and every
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
    QStringList merged;       // changed on both sides, merged into one, as the user reads it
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

// Asked before the sync removes many records here because their cards are gone from the server
// (a server reset or the wrong account look the same): true goes on. Without it, such a sync
// stops before changing anything.
using Ask = std::function<bool(const QString& question)>;

// Syncs the link's group. Throws RolvikError when the server cannot be reached or answers
// wrongly before anything was changed, or when the group no longer exists; a failure part way
// leaves the group and the state consistent, and the next sync resumes. One sync of a link runs
// at a time, across instances; another one meanwhile throws.
Report Run(const DataPaths& paths, const SyncLinks::Link& link, CardDav::Client& client,
           const Progress& progress = {}, const Ask& ask = {});

} // namespace Sync
