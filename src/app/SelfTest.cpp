/*
 * Runs the real main window against a throwaway data folder and reports on the console whether the
 * installed program works. It goes through showing the window, loading TLS, writing and decoding a
 * JPEG, and saving a contact with a photo, then reads the saved files back from disk. Steps build
 * on the ones before, and the first failed Check throws, which ends the run with exit code 1; a
 * full pass returns 0.
 */
#include "app/SelfTest.h"

#include "app/IdManagerPage.h"
#include "app/RolvikFrm.h"
#include "app/Settings.h"
#include "book/DataPaths.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "editor/RecordEditor.h"
#include "photo/PhotoDecoder.h"
#include "platform/Registry.h"
#include "rules/SupportLinks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{

// Flushes each line, so the progress made is already out if the watchdog ends the process through
// std::_Exit, which need not flush stdout.
void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The exception unwinds to the handler in RunSelfTest, which prints the message and returns 1.
void Check(bool ok, const QString& what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

// A small picture written through Qt's JPEG plugin, as an imported card's PNG photo is.
QByteArray SampleJpeg()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x6d, 0xb4));
    // The painter is a temporary, gone at the end of the statement, so painting has finished
    // before the image is saved.
    QPainter(&image).fillRect(24, 24, 48, 48, QColor(0xf2, 0xc1, 0x4e));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Check(image.save(&buffer, "JPG", 90),
          QStringLiteral("Qt's JPEG plugin is missing: no picture could be written"));
    return bytes;
}

// A file that cannot be opened reads as empty, which never equals the sample picture, so a missing
// photo fails the comparison as a wrong one does.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Needs a running QApplication and the GUI thread, since it builds widgets. The platform comes by
// value, so swapping its registry below leaves the caller's untouched.
int RunSelfTest(const QString& programFile, Platform platform)
{
    // The timer fires only while events are processed, so it catches a step that waits in an event
    // loop, such as a modal dialog. std::_Exit then ends the process without returning to that
    // step.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fputs("self-test: failed: a step waited for more than a minute\n", stderr);
        std::_Exit(1);
    });
    watchdog.start(60'000);
    const QString programDir = QFileInfo(programFile).absolutePath();
    try {
        // Declared first in the block, so the folder is removed last, after the window and the
        // registry that use files in it are gone.
        QTemporaryDir folder(programDir + QStringLiteral("/.rolvik-self-test-XXXXXX"));
        Check(folder.isValid(), QStringLiteral("cannot write beside the program in %1: %2")
                                    .arg(programDir, folder.errorString()));
        const QString dataFolder = folder.path() + QLatin1Char('/');
        // No donation prompt, no sync by itself: nothing that waits for a user.
        IniRegistry registry(dataFolder + QStringLiteral("settings.ini"));
        registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
        registry.WriteString(kRegKey, kSyncMinutesName, QStringLiteral("0"));
        // The window keeps a copy of the platform and with it this pointer, so the registry is
        // declared before the window and outlives it.
        platform.registry = &registry;
        Say(QStringLiteral("self-test: Qt %1, platform %2, in %3")
                .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName(), programDir));

        TRolvikFrm window(dataFolder, programFile, platform);
        window.show();
        // Lets the pending show and paint events run before the window is checked and grabbed.
        QCoreApplication::processEvents();
        Check(window.isVisible() && !window.grab().isNull(),
              QStringLiteral("the main window did not show"));
        Say(QStringLiteral("self-test: the main window shows (%1 x %2)")
                .arg(window.width())
                .arg(window.height()));

        // The sync's HTTPS: Qt opens OpenSSL only when asked, so a missing one shows only here.
        Check(QSslSocket::supportsSsl(), QStringLiteral("no TLS: %1 cannot be loaded")
                                             .arg(QSslSocket::sslLibraryBuildVersionString()));
        Say(QStringLiteral("self-test: TLS through %1 (%2)")
                .arg(QSslSocket::activeBackend(), QSslSocket::sslLibraryVersionString()));

        const QByteArray jpeg = SampleJpeg();
        // Pairs the JPEG bytes with the picture decoded from them; the bytes are what the saved
        // file is compared with at the end.
        Photo photo{jpeg, Photos::DecodeForFrame(jpeg, QStringLiteral("the sample picture"))};
        IdManagerPage& manager = *window.Manager();
        // Begins with a letter outside ASCII, so the section lookup and the photo path below are
        // tried with one too.
        const QString name = QStringLiteral("Åse Self-Test");
        ContactRecord record;
        record.SetText(Field::Name, name);
        record.SetText(Field::HPN, QStringLiteral("+47 22 00 00 00"));
        record.SetText(Field::Mail, QStringLiteral("ase@example.org"));
        // The record is loaded first, so nothing the load does to the page can displace the photo
        // and text set after it. AddData takes no arguments and works from what the page holds.
        manager.LoadRecord(record);
        manager.Editor()->SetPhoto(photo);
        manager.RN()->setText(name);
        manager.AddData();

        // Looks the files up afresh from the folder instead of asking the window, so the checks
        // see what reached the disk.
        const DataPaths paths(dataFolder);
        const QString groupFile = paths.GroupFile(Records::kDefaultGroup);
        const IniSnapshot saved = IniFile(groupFile).Snapshot();
        const int section = saved.IndexOf(name);
        Check(section >= 0, QStringLiteral("the contact is not in %1").arg(groupFile));
        const ContactRecord back = ReadRecord(saved, section);
        Check(back.Text(Field::HPN) == record.Text(Field::HPN) &&
                  back.Text(Field::Mail) == record.Text(Field::Mail),
              QStringLiteral("the contact was saved with other values"));
        Check(ReadAll(paths.PhotoFile(Records::kDefaultGroup, name)) == jpeg,
              QStringLiteral("the photo was not saved as it was given"));
        Say(QStringLiteral("self-test: saved %1 with a photo in %2 and read it back")
                .arg(name, QStringLiteral("MyID/%1.dat").arg(Records::kDefaultGroup)));
        window.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "self-test: failed: %s\n", e.what());
        return 1;
    }
    // Printed after the block, so the window, registry and folder have been torn down by the time
    // success is reported.
    Say(QStringLiteral("self-test: ok"));
    return 0;
}
