#pragma once

#include "book/DataPaths.h"

// Start-up work on the data folder.
namespace DataFolder
{

// Removes the temporary files of writes that a crash or a kill cut short, in MyID/ and in the
// photo folders whose writes were cut short (their notes in Photos/ say which).
void RemoveLeftovers(const DataPaths& paths);

// Moves the data of earlier versions: AppDir/Rolvik.dat into MyID/ (a plain rename that leaves
// the legacy file when MyID/Rolvik.dat exists) and the photos directly in Photos/ into
// Photos/Rolvik/. Whatever cannot be moved stays where it is, silently.
void MoveLegacyData(const DataPaths& paths);

} // namespace DataFolder
