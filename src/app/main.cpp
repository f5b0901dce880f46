#include "app/Application.h"
#include "app/RolvikFrm.h"
#include "platform/QtDialogs.h"
#include "platform/Registry.h"
#include "platform/SystemStatus.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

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
    return app.exec();
}
