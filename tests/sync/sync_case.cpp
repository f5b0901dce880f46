// One sync of the group "Friends" of a data folder with the address book it is linked to, as
// the program runs it after a start (leftovers cleared, the history repaired); for the
// crash-point test, which kills it at each step in turn:
//   sync_case <appDir> <password>
// Exits 0 after a sync, 3 when it failed with an error.
#include "book/DataFolder.h"
#include "book/History.h"
#include "book/SyncLinks.h"
#include "core/Error.h"
#include "platform_qt/QtPlatform.h"
#include "sync/Sync.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return 2;
    const DataPaths paths(args[0]);
    try {
        DataFolder::RemoveLeftovers(paths);
        History::RepairAll(paths);
        const auto link = SyncLinks::OfGroup(paths, QStringLiteral("Friends"));
        if (!link)
            return 2;
        QtHttp http(10000);
        CardDav::Client client(http, {link->server, link->user, args[1], link->allowHttp});
        Sync::Run(paths, *link, client);
    } catch (const RolvikError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 3;
    }
    return 0;
}
