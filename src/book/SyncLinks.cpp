/*
 * Keeps the table of sync links in an INI file, one section per link, and ties each link to a
 * state file named after its id. Nothing is cached: each lookup or change takes a fresh snapshot
 * of the file. Changes are gathered in a batch from what the snapshot shows and committed
 * together, and state files are deleted only after that commit. Groups are matched without regard
 * to letter case throughout.
 */
#include "book/SyncLinks.h"

#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace SyncLinks
{

namespace
{

QString LinksFile(const DataPaths& paths)
{
    return Folder(paths) + QStringLiteral("/links.ini");
}

// The values stand in the order of Link's fields, so the two must change together. A missing key
// reads as an empty string, and anything but "1" leaves plain HTTP disallowed.
Link Read(const IniSnapshot& file, const QString& id)
{
    const auto get = [&](const char* key) {
        return file.ReadString(id, QLatin1String(key), QString());
    };
    return {id,
            get("Group"),
            get("Server"),
            get("User"),
            get("AddressBook"),
            get("Name"),
            get("AllowHttp") == QLatin1String("1")};
}

bool SameGroup(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An address as it may be kept: without a user name or password typed into it.
QString WithoutUserInfo(const QString& address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype from = scheme < 0 ? 0 : scheme + 3;
    const qsizetype slash = address.indexOf(QLatin1Char('/'), from);
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), slash < 0 ? -1 : slash);
    if (at < from)
        return address;
    return address.left(from) + address.mid(at + 1);
}

// The state files of links that a hand-edited links.ini names otherwise are never touched.
void RemoveState(const DataPaths& paths, const QString& id)
{
    // StateFile throws for such an id, which would end the caller's loop after its commit and
    // leave the remaining state files behind.
    if (IsLinkId(id))
        QFile::remove(StateFile(paths, id));
}

} // namespace

QString Folder(const DataPaths& paths)
{
    return paths.AppDir() + QStringLiteral("Sync");
}

bool IsLinkId(const QString& id)
{
    // Nine digits at most, so the number fits an int.
    if (id.isEmpty() || id.size() > 9)
        return false;
    // Compared with ASCII digits because QChar::isDigit also accepts those of other scripts.
    return std::all_of(id.cbegin(), id.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString StateFile(const DataPaths& paths, const QString& id)
{
    // An id names a file: only the names this program gives links ever do.
    if (!IsLinkId(id))
        throw RolvikError(QStringLiteral("The sync link \"%1\" in \"%2\" is not one this program "
                                         "made; it is left alone.")
                              .arg(id, QDir::toNativeSeparators(LinksFile(paths))));
    return Folder(paths) + QLatin1Char('/') + id + QStringLiteral(".state");
}

std::vector<Link> All(const DataPaths& paths)
{
    std::vector<Link> links;
    const IniSnapshot file = IniFile(LinksFile(paths)).Snapshot();
    for (const QString& id : file.ReadSections()) {
        if (!IsLinkId(id))
            continue;
        Link link = Read(file, id);
        // A section without a group or an address book gives nothing to sync and is passed over.
        if (!link.group.isEmpty() && !link.book.isEmpty())
            links.push_back(std::move(link));
    }
    return links;
}

std::optional<Link> OfGroup(const DataPaths& paths, const QString& group)
{
    // The first match in file order wins. The link is a reference into the temporary list, so it
    // is moved out explicitly.
    for (Link& link : All(paths))
        if (SameGroup(link.group, group))
            return std::move(link);
    return std::nullopt;
}

QString Add(const DataPaths& paths, Link link)
{
    QDir().mkpath(Folder(paths));
    IniFile::Batch batch{IniFile(LinksFile(paths))};
    const IniSnapshot file = IniFile(LinksFile(paths)).Snapshot();
    int next = 1;
    QStringList stale;
    for (const QString& id : file.ReadSections()) {
        // Sections 2, 5 and "abc" give 6, as toInt yields 0 for text. Sections about to be erased
        // count too, so the new link never takes the id, and with it the state file, of the one it
        // replaces.
        next = std::max(next, id.toInt() + 1);
        if (SameGroup(Read(file, id).group, link.group)) {
            batch.EraseSection(id);
            stale << id;
        }
    }
    link.id = QString::number(next);
    link.server = WithoutUserInfo(link.server);
    link.book = WithoutUserInfo(link.book);
    batch.WriteSection(link.id, {{QStringLiteral("Group"), link.group},
                                 {QStringLiteral("Server"), link.server},
                                 {QStringLiteral("User"), link.user},
                                 {QStringLiteral("AddressBook"), link.book},
                                 {QStringLiteral("Name"), link.bookName},
                                 {QStringLiteral("AllowHttp"),
                                  link.allowHttp ? QStringLiteral("1") : QStringLiteral("0")}});
    // Committed first: should this throw, the old link still has its state.
    batch.Commit();
    for (const QString& id : stale)
        RemoveState(paths, id);
    return link.id;
}

void Remove(const DataPaths& paths, const QString& group)
{
    if (!QFile::exists(LinksFile(paths)))
        return;
    IniFile::Batch batch{IniFile(LinksFile(paths))};
    const IniSnapshot file = IniFile(LinksFile(paths)).Snapshot();
    QStringList stale;
    for (const QString& id : file.ReadSections())
        if (SameGroup(Read(file, id).group, group)) {
            batch.EraseSection(id);
            stale << id;
        }
    batch.Commit();
    for (const QString& id : stale)
        RemoveState(paths, id);
}

// Only the Group key changes; the id stays, so the state of the last sync remains valid under the
// new name.
void RenameGroup(const DataPaths& paths, const QString& from, const QString& to)
{
    if (!QFile::exists(LinksFile(paths)))
        return;
    IniFile::Batch batch{IniFile(LinksFile(paths))};
    const IniSnapshot file = IniFile(LinksFile(paths)).Snapshot();
    for (const QString& id : file.ReadSections())
        if (SameGroup(Read(file, id).group, from))
            batch.WriteString(id, QStringLiteral("Group"), to);
    batch.Commit();
}

} // namespace SyncLinks
