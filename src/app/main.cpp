#include "app/RolvikFrm.h"
#include "platform/QtDialogs.h"
#include "platform/Registry.h"
#include "platform/SystemStatus.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Rolvik - Portable Contact Manager"));
    QApplication::setApplicationName(QStringLiteral("Rolvik"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    QtDialogs dialogs;
    QtShell shell;
    IniRegistry registry(IniRegistry::DefaultFile());
    LinuxSystemStatus status;
    QtNetwork network;
    QtClipboard clipboard;
    const Platform platform{&dialogs, &shell, &registry, &status, &network, &clipboard};

    const QString programFile = QCoreApplication::applicationFilePath();
    TRolvikFrm window(QFileInfo(programFile).absolutePath() + QLatin1Char('/'), programFile,
                      platform);
    window.show();
    return app.exec();
}
