// Writes the program's icon as a PNG file, for the desktop entry: rolvik_icon <file> [size]
#include "app/HeaderBar.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rolvik_icon <file.png> [size]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = argc > 2 ? std::atoi(argv[2]) : 256;
    return ProgramIcon(size).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
