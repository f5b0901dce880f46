#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Tests of the layers without widgets run under a QCoreApplication: a widget they pulled in
// would fail at once.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Names are listed in the order of the user's language; the tests expect English order on
    // any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
