#pragma once

#include <QString>

// The program's title: message boxes carry it. Windows and dialogs show their own captions
// alone, so it is not made the application's display name (which Qt appends to every caption).
inline const QString kApplicationTitle = QStringLiteral("Rolvik - Portable Contact Manager");

// Name, style and font of the running application.
void ConfigureApplication();

// Where the contact book lives for a program in programDir: beside the program (portable), or,
// for a program installed into the system's folders (which the user cannot or should not write),
// in the user's data folder (~/.local/share/Rolvik). Ends with "/".
QString DataFolderFor(const QString& programDir);
