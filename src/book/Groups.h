#pragma once

#include "book/DataPaths.h"

#include <QtGlobal>

// Group files on disk. A group exists exactly when its .dat file exists in MyID/; its photo
// folder may be missing, or outlive the group.
namespace Groups
{

// Makes MyID/ when it is missing (one level: AppDir exists).
void CheckMyID(const DataPaths& paths);

// Creates the empty group file; an existing one (in any letter case) is left as it is.
// Throws RolvikError when the name cannot be a file name or the file cannot be made.
void CreateGroupFile(const DataPaths& paths, const QString& group);

// Deletes the group file; its photos stay. A file that cannot be deleted stays, silently.
// With the history on, the file moves into the group's history (with a copy of its photos).
void RemoveGroupFile(const DataPaths& paths, const QString& group) noexcept;

// Renames the group file and its photo folder together. Does nothing when the new name cannot
// be a file name or the group does not exist. Throws RolvikError, with every file as it was,
// when another group or photo folder already has the new name or a rename fails (or, when
// even undoing fails, saying so and leaving FinishRename to put the two together).
// The rename is recorded in the group's history (`undoes`: as the undo of that change), and the
// history folder moves with the group.
void RenameGroup(const DataPaths& paths, const QString& from, const QString& to,
                 quint64 undoes = 0);

// Finishes a group rename that a crash or a kill cut short between moving the group file and
// moving its photo folder, so that the group shows with its photos under one name. Start-up
// calls it before listing the groups.
void FinishRename(const DataPaths& paths);

// Makes Photos/ and Photos/<group>/ when missing; returns the group's photo folder.
QString MakePhotoFolder(const DataPaths& paths, const QString& group);

} // namespace Groups
