#pragma once

#include "platform/Platform.h"

#include <QString>

// `rolvik --self-test`: shows that the program as installed runs on this machine, and ends. In a
// folder of its own beside the program it opens the main window, saves a contact with a photo
// as a user does (the editor, RN, Add), reads the group file and the photo back, and prints
// what it did on standard output. The contact book and the settings are not touched: the
// registry is one of its own. Returns the exit status: 0 when every step worked, else 1, with
// the failed step on standard error; a step that waits for more than a minute (a dialog that
// nobody answers) fails it too.
int RunSelfTest(const QString& programFile, Platform platform);
