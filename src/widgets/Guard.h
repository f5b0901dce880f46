#pragma once

#include "platform/Platform.h"

// Runs one of a page's or dialog's handlers so that a failure shows in an error box instead of
// escaping into Qt (Guarded).
template <typename Owner> void RunGuarded(Dialogs& dialogs, Owner* owner, void (Owner::*handler)())
{
    Guarded(dialogs, [owner, handler] { (owner->*handler)(); });
}
