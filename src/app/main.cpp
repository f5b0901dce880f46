#include "app/Application.h"
#include "app/RolvikFrm.h"
#include "platform/QtDialogs.h"
#include "platform/Registry.h"
#include "platform/SystemStatus.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ConfigureApplication();

    QtDialogs dialogs(kApplicationTitle);
    QtShell shell;
    IniRegistry registry(IniRegistry::DefaultFile());
    LinuxSystemStatus status;
    QtNetwork network;
    QtClipboard clipboard;
    const Platform platform{&dialogs, &shell, &registry, &status, &network, &clipboard};

    const QString programFile = QCoreApplication::applicationFilePath();
    const QString dataFolder = DataFolderFor(QFileInfo(programFile).absolutePath());
    QDir().mkpath(dataFolder);
    TRolvikFrm window(dataFolder, programFile, platform);
    window.show();
    // For measuring start-up (scripts/bench): the first moment the program waits for the user,
    // with everything shown and laid out, is reported on standard output, and the program ends.
    if (qEnvironmentVariableIsSet("ROLVIK_REPORT_IDLE"))
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &app, [] {
                             std::fputs("idle\n", stdout);
                             std::fflush(stdout);
                             QCoreApplication::exit(0);
                         });
    return app.exec();
}
