#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/RolvikFrm.h"
#include "app/SelfTest.h"
#include "core/Collation.h"
#include "platform/Registry.h"
#include "platform/SystemStatus.h"
#include "platform_qt/QtPlatform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    // The terminal's commands open no window, and need no display.
    if (const std::optional<int> status = RunCommandLine(argc, argv))
        return *status;
    // The order of names is learnt while Qt starts: the first listing needs it.
    std::jthread learning(Collation::LearnAhead);
    QApplication app(argc, argv);
    ConfigureApplication();

    QtDialogs dialogs(kApplicationTitle);
    QtShell shell;
    IniRegistry registry(IniRegistry::DefaultFile());
    LinuxSystemStatus status;
    QtNetwork network;
    QtClipboard clipboard;
    QtHttp http;
    KeychainSecrets secrets;
    FreedesktopNotifier notifier;
    Platform platform{&dialogs, &shell, &registry, &status, &network, &clipboard, &http, &secrets};
    platform.notifier = &notifier;
    platform.newHttp = [] { return std::make_unique<QtHttp>(); };

    const QString programFile = QCoreApplication::applicationFilePath();
    if (QCoreApplication::arguments().contains(QLatin1String("--self-test")))
        return RunSelfTest(programFile, platform);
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
    // Text selected in an input makes the program the owner of the X11 selection; Qt then hands
    // it to the desktop's clipboard manager at exit and waits for its answer (1.5 s and more
    // under KDE). A selection ends with its program anyway, so it goes first; copied text
    // (Ctrl+C) is still handed over and survives the program.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && clipboard->ownsSelection())
            clipboard->clear(QClipboard::Selection);
    });
    return app.exec();
}
