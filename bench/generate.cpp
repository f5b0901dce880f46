// Writes a benchmark contact book: generate <appDir> <group> <contacts> [--photos] (a photo
// for every tenth contact)
#include "DataGenerator.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <appDir> <group> <contacts> [--photos]\n", argv[0]);
        return 2;
    }
    // Set before the application object is made, because its constructor picks the platform; the
    // program then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString appDir = QString::fromLocal8Bit(argv[1]);
    // WriteGroup joins folder names straight onto appDir, so the slash is added when missing.
    if (!appDir.endsWith(QLatin1Char('/')))
        appDir += QLatin1Char('/');
    const bool photos = argc > 4 && std::strcmp(argv[4], "--photos") == 0;
    // A tenth, rounded down: 9 contacts give no photos.
    const QString path =
        BenchData::WriteGroup(appDir, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                              photos ? std::atoi(argv[3]) / 10 : 0);
    std::printf("%s\n", qPrintable(path));
    return 0;
}
