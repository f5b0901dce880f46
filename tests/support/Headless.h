#pragma once

#include <QByteArray>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// Test programs run without a display, with a private runtime folder so that Qt has one.
// The headless screen is a desktop's 1920 x 1080, not the plugin's 800 x 600, on which the
// window would open smaller than designed. A program run under injected file faults keeps the
// plugin's own screen, since it could not read the screen's file.
inline void PrepareHeadless(bool desktopScreen = true)
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = "/tmp/rolvik-runtime-" + QByteArray::number(::getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!desktopScreen) {
        if (platform.isEmpty() || platform.startsWith("offscreen"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    if (platform.isEmpty() || platform == "offscreen") {
        // The file is made once under a name that says what it holds and is never replaced:
        // written aside, then linked into place, so that tests starting side by side never see
        // it missing or half written, even where replacing a file by rename is not atomic.
        const QByteArray config = qgetenv("XDG_RUNTIME_DIR") + "/rolvik-screen-1920x1080.json";
        const QByteArray aside = config + "." + QByteArray::number(::getpid());
        bool ready = ::access(config.constData(), R_OK) == 0;
        if (!ready) {
            if (FILE* f = std::fopen(aside.constData(), "w")) {
                std::fputs("{\"screens\": [{\"name\": \"desktop\", \"x\": 0, \"y\": 0, "
                           "\"width\": 1920, \"height\": 1080, \"logicalDpi\": 96}]}\n",
                           f);
                ready = std::fclose(f) == 0 &&
                        (::link(aside.constData(), config.constData()) == 0 || errno == EEXIST);
                ::unlink(aside.constData());
            }
        }
        qputenv("QT_QPA_PLATFORM", ready ? "offscreen:configfile=" + config : "offscreen");
    }
}
