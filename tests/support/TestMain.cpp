#include "support/Headless.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs headless with a real QApplication, as the program does.
int main(int argc, char** argv)
{
    PrepareHeadless();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
