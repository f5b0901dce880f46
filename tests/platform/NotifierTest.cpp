// Desktop notifications over D-Bus, on a private session bus that each test starts, with a fake
// freedesktop notification service on it: what reaches the service, and what a desktop without
// one does (the caller is told, so that the status bar says it).
#include "support/Fixtures.h"

#include "app/BirthdayReminder.h"
#include "platform_qt/QtPlatform.h"
#include "support/Fakes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// The one method of the freedesktop notification service that matters here, with its arguments.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app, icon, summary, body;
        int timeout;
    };
    QList<Call> calls;

  public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint replaces, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        calls.push_back({app, icon, summary, body, timeout});
        return uint(calls.size());
    }
};

// A dbus-daemon of its own, on a socket in a temporary folder; stopped with the test.
class PrivateBus
{
  public:
    PrivateBus()
    {
        const QString config = dir_.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" +
                   dir_.path().toUtf8() +
                   "</listen><policy context=\"default\"><allow user=\"*\"/>"
                   "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const char* name : {"client", "service"})
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& Address() const { return address_; }
    QDBusConnection Connect(const char* name) const
    {
        return QDBusConnection::connectToBus(address_, QLatin1String(name));
    }

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

struct Notifications : ::testing::Test {
    PrivateBus bus;
    FakeNotifications service;
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs dbus)";
        ASSERT_FALSE(bus.Address().isEmpty()) << "the private bus did not start";
        ASSERT_TRUE(bus.Connect("client").isConnected());
    }
    void Offer()
    {
        QDBusConnection connection = bus.Connect("service");
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                              &service, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    // What the notifier said about one notification, once it knows.
    std::optional<bool> Send(Notifier& notifier, const QString& summary, const QString& body)
    {
        std::optional<bool> shown;
        notifier.Notify(summary, body, [&shown](bool s) { shown = s; });
        QTest::qWaitFor([&shown] { return shown.has_value(); }, 15000);
        return shown;
    }
};

TEST_F(Notifications, TheServiceGetsTheNotification)
{
    Offer();
    FreedesktopNotifier notifier(QStringLiteral("client"));
    EXPECT_EQ(
        Send(notifier, QStringLiteral("A birthday"), QStringLiteral("Ann Berg turns 40 today")),
        true);
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].app, QStringLiteral("Rolvik"));
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("A birthday"));
    EXPECT_EQ(service.calls[0].body, QStringLiteral("Ann Berg turns 40 today"));
    EXPECT_EQ(service.calls[0].timeout, -1) << "the server's own time";
}

TEST_F(Notifications, NoServiceOnTheBusOrNoBusIsToldAtOnce)
{
    FreedesktopNotifier notifier(QStringLiteral("client"));
    EXPECT_EQ(Send(notifier, QStringLiteral("x"), QStringLiteral("y")), false);
    FreedesktopNotifier nowhere(QStringLiteral("no such connection"));
    EXPECT_EQ(Send(nowhere, QStringLiteral("x"), QStringLiteral("y")), false);
}

// The reminder end to end: the groups of a data folder read beside the caller, the birthdays of
// the next days sent to the service; with none on the bus, the caller is told what to say.
TEST_F(Notifications, TheReminderSendsTheBirthdaysOfTheNextDays)
{
    const QDate today(2027, 1, 5);
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Family.dat"),
              Crlf("[Ann Berg]\nName=Ann Berg\nYear=1987\nMonth=0\nDate=8\n"
                   "[Ola Nord]\nName=Ola Nord\nMonth=0\nDate=5\n[Kim]\nName=Kim\n"));
    FakePlatform fake;
    FreedesktopNotifier notifier(QStringLiteral("client"));
    Platform platform = fake.Get();
    platform.notifier = &notifier;
    std::vector<std::pair<QString, bool>> told;
    const auto run = [&] {
        BirthdayReminder reminder(DataPaths(dir.AppDir()), platform);
        QObject::connect(
            &reminder, &BirthdayReminder::told,
            [&told](const QString& text, bool shown) { told.emplace_back(text, shown); });
        reminder.SetToday([today] { return today; });
        const size_t before = told.size();
        reminder.Start();
        QTest::qWaitFor([&] { return told.size() > before; }, 15000);
    };
    run(); // no service yet
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              std::make_pair(QStringLiteral("Birthdays: Ola Nord: birthday today; Ann Berg "
                                            "turns 40 on Friday 8 January"),
                             false));
    Offer();
    run();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].second);
    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("2 birthdays"));
    EXPECT_EQ(service.calls[0].body,
              QStringLiteral("Ola Nord: birthday today\nAnn Berg turns 40 on Friday 8 January"));
}

// The reminder's own thread, without D-Bus (this part runs under ThreadSanitizer): a look reads
// beside the caller and hands its answer back; a reminder gone during a long read stops it.
TEST(ReminderThread, ReadsBesideTheCallerAndStopsWhenGone)
{
    AppFolder dir;
    QByteArray big;
    for (int i = 0; i < 100000; ++i)
        big += "[P " + QByteArray::number(i) + "]\r\nName=P " + QByteArray::number(i) +
               "\r\nMonth=0\r\nDate=" + QByteArray::number(1 + i % 28) + "\r\n";
    dir.Write(QStringLiteral("MyID/Big.dat"), big);
    FakePlatform fake;
    {
        // Gone at once: the read stops at its next record, and nothing is said.
        BirthdayReminder reminder(DataPaths(dir.AppDir()), fake.Get());
        reminder.SetToday([] { return QDate(2027, 1, 1); });
        reminder.LookNow();
    }
    EXPECT_TRUE(fake.notifier.sent.isEmpty());
    BirthdayReminder reminder(DataPaths(dir.AppDir()), fake.Get());
    reminder.SetToday([] { return QDate(2027, 1, 1); });
    reminder.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.notifier.sent.isEmpty(); }, 60000));
    // 1 to 8 January: 3,572 records on each day.
    EXPECT_EQ(fake.notifier.sent[0].summary, QStringLiteral("28576 birthdays"));
}

} // namespace

#include "NotifierTest.moc"
