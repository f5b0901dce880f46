#pragma once

#include <optional>

// The program's uses from a terminal and from other programs, with no window: a mail program's
// address lookup (--query), a group listed, exported or imported. Each works on the data folder
// the window uses, through the same locks and history (an import here is undone in the window).
// Nothing when the arguments ask for the window; else the exit status.
std::optional<int> RunCommandLine(int argc, char* argv[]);
