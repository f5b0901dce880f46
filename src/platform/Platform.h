#pragma once

#include <functional>
#include <memory>

class Clipboard;
class Dialogs;
class Http;
class Network;
class Notifier;
class Registry;
class Secrets;
class Shell;
class SystemStatus;

// What the program asks of the desktop; main() passes the real ones, tests pass fakes.
struct Platform {
    Dialogs* dialogs = nullptr;
    Shell* shell = nullptr;
    Registry* registry = nullptr;
    SystemStatus* status = nullptr;
    Network* network = nullptr;
    Clipboard* clipboard = nullptr;
    Http* http = nullptr;       // CardDAV sync
    Secrets* secrets = nullptr; // its passwords
    // A client of its own for a sync on another thread (none: no sync runs by itself).
    std::function<std::unique_ptr<Http>()> newHttp = {};
    Notifier* notifier = nullptr; // birthday reminders (none: the status bar says them)
};

// Runs one event handler: any error is shown in the error box and the program goes on with
// the next user action. No exception ever reaches Qt's event loop.
void Guarded(Dialogs& dialogs, const std::function<void()>& handler) noexcept;
