// Birthday reminders on the real window: the birthdays of the next days said at start and on
// each new day (a desktop notification through the fake, the status bar where none answers),
// the setting that turns them off, and the ID Manager's list that opens each record.
#include "support/Window.h"

#include "app/BirthdayReminder.h"
#include "app/IdManagerPage.h"
#include "dialogs/UpcomingBirthdaysDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace
{

const QDate kToday = QDate::currentDate();

// A record with a birthday `inDays` from today; born `age` years before that day (0: no year).
QByteArray Born(const char* name, int inDays, int age)
{
    const QDate day = kToday.addDays(inDays);
    QByteArray s = QByteArray("[") + name + "]\nName=" + name +
                   "\nMonth=" + QByteArray::number(day.month() - 1) +
                   "\nDate=" + QByteArray::number(day.day()) + "\n";
    if (age > 0)
        s += "Year=" + QByteArray::number(day.year() - age) + "\n";
    return s;
}

struct Reminders : ::testing::Test {
    WindowFixture w;
    void SetUp() override
    {
        w.dir.Write(QStringLiteral("MyID/Family.dat"),
                    Crlf((Born("Ann Berg", 0, 40) + Born("Kim Dahl", 20, 30)).constData()));
        w.dir.Write(QStringLiteral("MyID/Work.dat"), Crlf(Born("Ola Nord", 1, 0).constData()));
    }
    QString StatusText() const { return w.frm->findChild<QStatusBar*>()->currentMessage(); }
};

TEST_F(Reminders, StartSaysTheBirthdaysOfTheNextDaysOfEveryGroup)
{
    w.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.fake.notifier.sent.isEmpty(); }, 10000));
    ASSERT_EQ(w.fake.notifier.sent.size(), 1);
    EXPECT_EQ(w.fake.notifier.sent[0].summary, QStringLiteral("2 birthdays"));
    EXPECT_EQ(w.fake.notifier.sent[0].body,
              QStringLiteral("Ann Berg turns 40 today\nOla Nord: birthday tomorrow"));

    // The same day again: nothing more. The next day: that day's list.
    w.frm->Reminder()->Tick();
    QTest::qWait(200);
    EXPECT_EQ(w.fake.notifier.sent.size(), 1);
    w.frm->Reminder()->SetToday([] { return kToday.addDays(1); });
    w.frm->Reminder()->Tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.fake.notifier.sent.size() == 2; }, 10000));
    EXPECT_EQ(w.fake.notifier.sent[1].body, QStringLiteral("Ola Nord: birthday today"));
}

TEST_F(Reminders, TheSettingsChooseTheDaysAndCanTurnThemOff)
{
    w.fake.registry.WriteString(kRegKey, kBirthdayDaysName, QStringLiteral("30"));
    w.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.fake.notifier.sent.isEmpty(); }, 10000));
    EXPECT_EQ(w.fake.notifier.sent[0].body.count(QLatin1Char('\n')), 2) << "Kim Dahl too";
    EXPECT_TRUE(w.fake.notifier.sent[0].body.endsWith(
        QStringLiteral("Kim Dahl turns 30 on %1")
            .arg(QLocale::c().toString(kToday.addDays(20), QStringLiteral("dddd d MMMM")))));

    WindowFixture off;
    off.dir.Write(QStringLiteral("MyID/Family.dat"), Crlf(Born("Ann Berg", 0, 40).constData()));
    off.fake.registry.WriteString(kRegKey, kBirthdayRemindersName, QStringLiteral("0"));
    off.Start();
    off.frm->Reminder()->SetToday([] { return kToday.addDays(1); });
    off.frm->Reminder()->Tick();
    QTest::qWait(300);
    EXPECT_TRUE(off.fake.notifier.sent.isEmpty());
}

// Where no notification service answers, the status bar says it.
TEST_F(Reminders, WithoutANotificationServiceTheStatusBarSaysIt)
{
    w.fake.notifier.shown = false;
    w.Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return StatusText().startsWith(QStringLiteral("Birthdays:")); }, 10000));
    EXPECT_EQ(StatusText(),
              QStringLiteral("Birthdays: Ann Berg turns 40 today; Ola Nord: birthday tomorrow"));
}

TEST_F(Reminders, TheListOpensEachRecordAndKeepsItsSettings)
{
    w.Start();
    QStringList listed;
    ModalAnswer<UpcomingBirthdaysDialog> answer([&](UpcomingBirthdaysDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("spnDays"))->setValue(30);
        for (int i = 0; i < d.List()->count(); ++i)
            listed << d.List()->item(i)->text();
        d.findChild<QCheckBox*>(QStringLiteral("chkRemind"))->setChecked(false);
        d.List()->setCurrentRow(1);
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnOpen")), Qt::LeftButton);
    });
    w.Find<QAction>("actUpcomingBirthdays")->trigger();
    ASSERT_EQ(answer.Answered(), 1);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0], QStringLiteral("Ann Berg turns 40 today   (Family)"));
    EXPECT_EQ(listed[1], QStringLiteral("Ola Nord: birthday tomorrow   (Work)"));
    EXPECT_TRUE(listed[2].startsWith(QStringLiteral("Kim Dahl turns 30 on ")));
    // The second entry's record is open in the editor, its group shown.
    EXPECT_EQ(w.Group(), QStringLiteral("Work"));
    EXPECT_EQ(w.Find<QLineEdit>("Name")->text(), QStringLiteral("Ola Nord"));
    EXPECT_EQ(w.fake.registry.ReadString(kRegKey, kBirthdayDaysName), QStringLiteral("30"));
    EXPECT_EQ(w.fake.registry.ReadString(kRegKey, kBirthdayRemindersName), QStringLiteral("0"));
}

} // namespace
