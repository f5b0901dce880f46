#include "support/Fakes.h"
#include "support/Headless.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <gtest/gtest.h>

// Every test binary runs headless with a real QApplication, as the program does.
int main(int argc, char** argv)
{
    PrepareHeadless();
    QApplication app(argc, argv);
    // The program's own font size (ConfigureApplication), for which every page is drawn.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    FakeDialogs::onUnscripted = [](const std::string& what) {
        ADD_FAILURE() << "unscripted " << what;
    };
    // Names are listed in the order of the user's language; the tests expect English order on
    // any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
