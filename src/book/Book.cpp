/*
 * Carries out group and record operations on one data folder and tells observers by signals what
 * changed. The group shown is an index into a list read from disk, so reading the list again
 * clears it and a group must be selected afterwards. Changes to the groups run in the order disk,
 * list, selection, announcement. An exception on the way skips the later steps and their signals.
 */
#include "book/Book.h"

#include "book/DataFolder.h"
#include "book/Groups.h"
#include "book/Listing.h"
#include "core/Error.h"

Book::Book(const QString& appDir, QObject* parent) : QObject(parent), paths_(appDir) {}

void Book::Open()
{
    DataFolder::RemoveLeftovers(paths_);
    Groups::FinishRename(paths_);
    History::RepairAll(paths_);
    // Comes before the groups are read, so that a Rolvik.dat moved into MyID/ is already in the
    // first list.
    DataFolder::MoveLegacyData(paths_);
    ReadGroups();
    SelectFirstGroup();
    Announce(CurrentGroup());
}

void Book::ReadGroups()
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    groups_.setStringList(names);
    // The old index would point into the new list at whatever group now stands there. With -1,
    // selecting the same group again also counts as a change in SelectIndex and is signalled.
    current_ = -1;
    emit groupsChanged();
    emit currentGroupChanged(QString());
}

QString Book::CurrentGroupFile() const
{
    const QString group = CurrentGroup();
    if (group.isEmpty() || !DataPaths::IsValidGroupName(group))
        return {};
    return paths_.GroupFile(group);
}

int Book::IndexOf(const QString& group) const
{
    if (group.isEmpty())
        return -1;
    const QStringList names = groups_.stringList();
    if (const qsizetype exact = names.indexOf(group); exact >= 0)
        return int(exact);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(group, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Book::SelectGroup(const QString& name)
{
    const int index = IndexOf(name);
    SelectIndex(index);
    return index >= 0;
}

void Book::SelectIndex(int index)
{
    // An index past the end is treated like -1: no group is shown.
    if (index < -1 || index >= groups_.rowCount())
        index = -1;
    if (index == current_)
        return;
    current_ = index;
    emit currentGroupChanged(CurrentGroup());
}

void Book::SelectFirstGroup()
{
    if (groups_.rowCount() > 0)
        SelectGroup(groups_.stringList().first());
}

void Book::AddGroup(const QString& name)
{
    if (const QString why = GroupNameProblem(name); !why.isEmpty())
        throw RolvikError(why);
    Groups::CheckMyID(paths_);
    Groups::CreateGroupFile(paths_, name);
    ReadGroups();
    SelectGroup(name);
    Announce(CurrentGroup());
}

void Book::RemoveCurrentGroup()
{
    // With no group shown nothing is removed, but the list is still read again and announced.
    if (HasCurrentGroup())
        Groups::RemoveGroupFile(paths_, CurrentGroup());
    ReadGroups();
    SelectFirstGroup();
    Announce(CurrentGroup());
}

void Book::RenameCurrentGroup(const QString& to)
{
    // Taken before ReadGroups clears the selection, since it is needed afterwards to go back to
    // the old group.
    const QString from = CurrentGroup();
    if (const QString why = GroupNameProblem(to); !why.isEmpty())
        throw RolvikError(why);
    Groups::CheckMyID(paths_);
    Groups::RenameGroup(paths_, from, to);
    ReadGroups();
    // A rename that could not be done keeps the group shown, so that the next save does not
    // land in another group.
    if (!SelectGroup(to))
        SelectGroup(from);
    Announce(CurrentGroup());
}

Records::GroupChange Book::Save(Records::SaveRequest request)
{
    if (!HasCurrentGroup()) {
        Groups::CheckMyID(paths_);
        Groups::CreateGroupFile(paths_, Records::kDefaultGroup);
        ReadGroups();
        SelectGroup(Records::kDefaultGroup);
    }
    // Whatever group the caller put in the request is replaced by the one shown.
    request.group = CurrentGroup();
    const Records::GroupChange change = Records::Save(paths_, request);
    // The announcement carries the address of this local, so an observer must finish with it
    // before the emission returns and must not keep the pointer.
    Announce(request.group, &change, request.replacing, request.recordName);
    emit edited(request.group);
    return change;
}

Records::GroupChange Book::Remove(const QString& record)
{
    const Records::GroupChange change = Records::Remove(paths_, CurrentGroup(), record);
    Announce(CurrentGroup(), &change, record, QString());
    emit edited(CurrentGroup());
    return change;
}

void Book::CopyToGroups(const QStringList& groups, const QString& recordName,
                        const ContactRecord& record, const QByteArray& photo)
{
    Records::CopyToGroups(paths_, groups, recordName, record, photo);
    for (const QString& group : groups) {
        // Announced without a change, so a list showing this group has to read it again.
        Announce(group);
        emit edited(group);
    }
}

void Book::WritePhoto(const QString& record, const QByteArray& bytes)
{
    Records::WritePhoto(paths_, CurrentGroup(), record, bytes);
}

void Book::RemovePhoto(const QString& record)
{
    Records::RemovePhoto(paths_, CurrentGroup(), record);
}

History::Outcome Book::Undo()
{
    History::Outcome outcome = History::Undo(paths_, CurrentGroup());
    // Comes before edited is sent, so that its receivers find the groups already listed again.
    Reload(outcome.group);
    emit edited(outcome.group);
    return outcome;
}

void Book::Reload(const QString& group)
{
    ReadGroups();
    if (!SelectGroup(group))
        SelectFirstGroup();
    Announce(CurrentGroup());
}

void Book::Announce(const QString& group, const Records::GroupChange* change,
                    const QString& removed, const QString& added)
{
    // One counter serves every group: the first announcement carries 1, and each later one a
    // higher number.
    emit recordsChanged({group, ++generation_, change, removed, added});
}
