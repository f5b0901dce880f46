// Drives the real keyring seam for the keyring test, which runs it on a session bus of its own:
//   keyring_case available | write <key> <secret> | read <key> | remove <key>
#include "platform_qt/QtPlatform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    KeychainSecrets secrets;
    if (args.value(0) == QLatin1String("available"))
        return secrets.Available() ? 0 : 1;
    if (args.value(0) == QLatin1String("write") && args.size() == 3)
        return secrets.Write(args[1], args[2]) ? 0 : 1;
    if (args.value(0) == QLatin1String("read") && args.size() == 2) {
        const auto secret = secrets.Read(args[1]);
        if (!secret)
            return 1;
        std::printf("%s\n", qPrintable(*secret));
        return 0;
    }
    if (args.value(0) == QLatin1String("remove") && args.size() == 2) {
        secrets.Remove(args[1]);
        return 0;
    }
    return 2;
}
