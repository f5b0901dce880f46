// The window under a platform theme that sets a larger font (qt6ct, the usual way to theme Qt
// outside KDE, with a 12 pt font and its dark scheme): the window grows with the font, and no
// caption of its pages, its header, its navigation or its dialogs is cut.
#include "support/Captions.h"
#include "support/Headless.h"

#include "app/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

bool Qt6ctInstalled()
{
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/platformthemes/libqt6ct.so"));
}

TEST(PlatformTheme, Qt6ctAt12PointsCutsNoCaption)
{
    if (!Qt6ctInstalled())
        GTEST_SKIP() << "qt6ct is not installed (scripts/setup installs it)";
    WindowFixture w;
    TRolvikFrm& frm = w.Start();
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    QTest::qWait(300); // qt6ct sets its font again once the event loop runs
    ASSERT_EQ(QApplication::font().pointSize(), 12) << "qt6ct's font did not apply";
    EXPECT_GT(frm.width(), 943 * 1.3) << "the window grows with the font";
    for (int page = 0; page < frm.Pages()->count(); ++page) {
        frm.Pages()->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(CutCaptions(*frm.Pages()->currentWidget()), QStringList())
            << "page " << frm.Pages()->tabText(page).toStdString();
    }
    EXPECT_EQ(CutCaptions(*w.Find("Header")), QStringList());
    EXPECT_EQ(CutCaptions(*w.Find("Navigation")), QStringList());
    ForEveryDialog(w, [](QDialog& d) {
        EXPECT_EQ(CutCaptions(d), QStringList()) << d.metaObject()->className();
    });
}

} // namespace

// qt6ct reads its configuration when the application starts: the folder and the theme are set
// before it, as a user's session sets them.
int main(int argc, char** argv)
{
    PrepareHeadless();
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("qt6ct")));
    QFile conf(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write("[Appearance]\nstyle=Fusion\ncustom_palette=true\n"
                   "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                   "standard_dialogs=default\n\n[Fonts]\n"
                   "fixed=\"DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0\"\n"
                   "general=\"DejaVu Sans,12,-1,5,50,0,0,0,0,0\"\n");
    conf.close();
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    QApplication app(argc, argv);
    ConfigureApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
