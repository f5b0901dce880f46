#include "core/Collation.h"
#include "book/DataPaths.h"

#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <thread>

namespace
{

// Runs the check on a thread of its own, whose keys follow the locale set for it.
template <typename F> void InLocale(const QLocale& locale, F check)
{
    const QLocale before;
    QLocale::setDefault(locale);
    std::thread([&] { check(); }).join();
    QLocale::setDefault(before);
}

TEST(Collation, AsciiKeysPutTogetherAreIcusOwn)
{
    // Random ASCII names, control characters and blanks included, and a few that ICU treats
    // apart (ignorable controls, digits beside letters, punctuation).
    ASSERT_TRUE(Collation::ComposesAsciiKeys());
    QRandomGenerator random(7);
    QStringList names = {QString(),
                         QStringLiteral("\x01"),
                         QStringLiteral("a\tb"),
                         QStringLiteral("O'Neil"),
                         QStringLiteral("x-1 2"),
                         QStringLiteral("~")};
    for (int i = 0; i < 5000; ++i) {
        QString name;
        const int length = random.bounded(0, 24);
        for (int k = 0; k < length; ++k)
            name += QChar(char16_t(random.bounded(i % 4 == 0 ? 0 : 0x20, 0x80)));
        names << name;
    }
    for (const QString& name : names)
        ASSERT_EQ(Collation::NameKey(name), Collation::IcuNameKey(name)) << name.toStdString();
}

TEST(Collation, ALanguageThatJoinsLettersKeepsItsOrder)
{
    // Czech sorts "ch" after "h": no shortcut may put "chata" before "hotel".
    InLocale(QLocale(QLocale::Czech, QLocale::Czechia), [] {
        EXPECT_FALSE(Collation::ComposesAsciiKeys());
        QStringList names = {QStringLiteral("chata"), QStringLiteral("hotel"),
                             QStringLiteral("cena"), QStringLiteral("Ivan")};
        SortNames(names);
        EXPECT_EQ(names, QStringList({"cena", "hotel", "chata", "Ivan"}));
    });
    InLocale(QLocale(QLocale::English, QLocale::UnitedStates), [] {
        QStringList names = {QStringLiteral("chata"), QStringLiteral("hotel"),
                             QStringLiteral("cena")};
        SortNames(names);
        EXPECT_EQ(names, QStringList({"cena", "chata", "hotel"}));
    });
}

} // namespace
