#pragma once

// What the harnesses share: the application object Qt's file classes want, a folder of their
// own (in memory where the machine has it: they write files on every run), and the check
// that aborts with what failed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

inline void NeedApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QTemporaryDir& FuzzFolder()
{
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                                 ? QStringLiteral("/dev/shm/rolvik-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/rolvik-fuzz-XXXXXX"));
    return dir;
}
