#pragma once

#include "book/DataPaths.h"

#include <QString>

#include <optional>
#include <vector>

// Which group is kept in step with which CardDAV address book. Beside the data, so that the
// portable folder carries them:
//   Sync/links.ini      one section per link (its id): the group, server, user, address book
//   Sync/<id>.state     what the last sync left (see Sync::State)
// A link follows its group through a rename. No password is ever kept here.
namespace SyncLinks
{

struct Link {
    QString id;
    QString group;
    QString server;
    QString user;
    QString book;     // the address book's address
    QString bookName; // its display name
    bool allowHttp = false;
};

QString Folder(const DataPaths& paths);
// A link's id is a number this program gave it; the state file is named after it, so a
// links.ini edited to hold any other id (such as "../../victim") is never followed: All skips
// such a link and StateFile throws RolvikError for it.
bool IsLinkId(const QString& id);
QString StateFile(const DataPaths& paths, const QString& id);

std::vector<Link> All(const DataPaths& paths);
std::optional<Link> OfGroup(const DataPaths& paths, const QString& group);
// Links the group (replacing a link it had, whose state goes with it); gives the link's id.
QString Add(const DataPaths& paths, Link link);
// Unlinks the group; its state goes.
void Remove(const DataPaths& paths, const QString& group);
// The group's link follows it to its new name.
void RenameGroup(const DataPaths& paths, const QString& from, const QString& to);

} // namespace SyncLinks
