#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of the layers without widgets run under a QCoreApplication: a widget they pulled in
// would fail at once.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
