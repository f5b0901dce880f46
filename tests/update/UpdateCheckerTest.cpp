// The update dialog against a real HTTP server the test runs on 127.0.0.1, with the real
// download; nothing leaves this machine.
#include "update/UpdateChecker.h"
#include "platform_qt/QtPlatform.h"
#include "rules/Version.h"
#include "support/Fakes.h"
#include "support/Fixtures.h"
#include "support/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// Checks the version comparison by itself, then drives the update dialog through its widgets and
// reads back its labels, message boxes and opened links. A check starts with a click on the
// dialog's button, goes through the real download to a small HTTP server in the same process, and
// ends as text in the labels. Server and dialog share one thread, so requests are answered only
// while the click is waiting with events running. The product tag and current version must be set
// before the click, because the result depends on both. The last test opens the dialog from the
// main window instead.
TEST(IsNewerVersion, ComparesTheFirstThreeWholeNumberParts)
{
    // Parts compare as numbers, so 2016.10 is newer than 2016.6, and a missing part counts as
    // zero, so 2016.6.0 equals 2016.6. A fourth part is ignored: 2016.6.1.9 and 2016.6.1.10 are
    // equal. An empty current version never yields an update, while the unreadable part in 2016.x
    // ranks below the 1 of 2016.1.
    const struct {
        const char* current;
        const char* latest;
        bool newer;
    } cases[] = {
        {"2016.6", "2016.7", true},
        {"2016.6", "2016.6.0", false},
        {"2016.6", "2017", true},
        {"2016.6", "2016.5.9", false},
        {"2016.6", "-", false},
        {"2016.6", "2016.10", true},
        {"2016.6", "2016.6.1", true},
        {"2016.6", "abc", false},
        {"2016.6", "", false},
        {"", "2017", false},
        {"2016.6.1.9", "2016.6.1.10", false},
        {"2016.x", "2016.1", true},
        {"2016.6", "2016.6.-1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(QLatin1String(c.current), QLatin1String(c.latest)), c.newer)
            << c.current << " / " << c.latest;
}

// A small HTTP server: answers every GET with the status and body it is given, or never
// answers at all.
class LocalServer : public QObject
{
  public:
    int status = 200;
    QByteArray body;
    // The request is still recorded in paths; only the reply is withheld, and the connection stays
    // open.
    bool silent = false;
    QByteArray location; // a redirect's target, with status 302
    // Request targets in order of arrival. Answer also uses the count to tell the first request
    // from later ones.
    QStringList paths;

    LocalServer()
    {
        // No port is given, so the system picks a free one; Base() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The socket is the context object, so the handler goes away with it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Answer(socket); });
            }
        });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

  private:
    void Answer(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so bytes are collected until the blank line that ends
        // the headers. The buffer is shared by all connections, which works as long as requests
        // come one after another.
        request_ += socket->readAll();
        if (!request_.contains("\r\n\r\n"))
            return;
        // "GET /update.php HTTP/1.1" split at spaces gives "/update.php" as item 1. It is added
        // before the redirect test below, so the first request sees a size of 1.
        paths << QString::fromLatin1(request_.split(' ').value(1));
        request_.clear();
        if (silent)
            return;
        // A redirect, when set, answers the first request only.
        const bool redirect = !location.isEmpty() && paths.size() == 1;
        const QByteArray header = redirect ? "Location: " + location + "\r\n" : QByteArray();
        socket->write("HTTP/1.1 " + QByteArray::number(redirect ? 302 : status) + " X\r\n" +
                      header + "Content-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the reply is not cut short.
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QByteArray request_;
};

// Replaces just the answer to whether there is a connection; downloads still go through the real
// network class.
class ReachableNetwork : public QtNetwork
{
  public:
    using QtNetwork::QtNetwork;
    bool connected = true;
    bool Connected() const override { return connected; }
};

// The dialog keeps working with pointers to these members, so a Check must outlive the dialog that
// Run returns. The tests declare it first, which destroys it last.
struct Check {
    FakeDialogs dialogs;
    FakeShell shell;
    ReachableNetwork network{1500};
    LocalServer server;

    // Runs one check against the local server as update server 2.
    std::unique_ptr<TfrmUCheck> Run()
    {
        auto dialog = std::make_unique<TfrmUCheck>(
            Platform{&dialogs, &shell, nullptr, nullptr, &network},
            QStringList{QStringLiteral("https://dead1.example.com"), server.Base(),
                        QStringLiteral("https://dead3.example.com")});
        // Selects section [11] of the server's answer; a reply without that section counts as a
        // failed check.
        dialog->setProperty("Tag", 11);
        dialog->Current()->setText(QStringLiteral("2016.6"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
        return dialog;
    }
};

// The name must be the object name of an existing label, since the lookup result is used at once.
QString Text(const TfrmUCheck& d, const char* name)
{
    return d.findChild<QLabel*>(QLatin1String(name))->text();
}

// Returns the whole style sheet, so callers search it for a colour name.
QString Colour(const TfrmUCheck& d)
{
    return d.findChild<QLabel*>(QStringLiteral("lblRes"))->styleSheet();
}

TEST(UpdateChecker, StartsWithServerTwoAndTheDeadServersOff)
{
    Check c;
    TfrmUCheck dialog(Platform{&c.dialogs, &c.shell, nullptr, nullptr, &c.network},
                      {QStringLiteral("https://a.example.com"),
                       QStringLiteral("https://b.example.com"),
                       QStringLiteral("https://c.example.com")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update Checker"));
    EXPECT_EQ(dialog.UpdateUrl(), QStringLiteral("https://b.example.com/update.php"));
    auto* srv1 = dialog.findChild<QToolButton*>(QStringLiteral("srv1"));
    auto* srv2 = dialog.findChild<QToolButton*>(QStringLiteral("srv2"));
    auto* srv4 = dialog.findChild<QToolButton*>(QStringLiteral("srv4"));
    EXPECT_FALSE(srv1->isEnabled());
    EXPECT_FALSE(srv4->isEnabled());
    EXPECT_TRUE(srv2->isChecked());
    EXPECT_EQ(srv1->toolTip(), QStringLiteral("Server 1 : https://a.example.com (DEAD)"));
    EXPECT_EQ(srv2->toolTip(), QStringLiteral("Server 2 : https://b.example.com"));
    QTest::mouseClick(srv2, Qt::LeftButton);
    EXPECT_EQ(dialog.UpdateUrl(), QStringLiteral("https://b.example.com/update.php"));
    // The dialog has not been shown yet, so isVisible() would be false for every child;
    // isVisibleTo() tells whether the label itself is hidden.
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("lblRes"))->isVisibleTo(&dialog));
    EXPECT_EQ(Text(dialog, "lblLatest"), QStringLiteral("-"));
    // Shown first, so that being invisible afterwards proves Escape closed it.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(UpdateChecker, AnswersOfTheServer)
{
    // In "newer", the 9999 belongs to section [10] and must not be picked up. "not found" carries
    // a valid body, so the status alone makes it fail. "oversized" starts with a valid version
    // too, but the filler of 2097152 bytes makes the whole answer be refused.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        const char* latest;
        const char* result;
        const char* colour;
        bool failureBox;
    } cases[] = {
        {"same version", 200, "[11]\r\nVersion=2016.6\r\n", "2016.6", "NO Updates Available",
         "blue", false},
        {"newer", 200,
         "[10]\r\nVersion=9999\r\n[11]\r\nVersion=2016.10\r\nDLink=https://dl.example.com/r\r\n",
         "2016.10", "NEW Updates Available, Click here to Download!", "green", false},
        {"no section", 200, "[10]\r\nVersion=2099\r\n", "-", "Update Check failed!", "red", true},
        {"not a number", 200, "[11]\r\nVersion=abc\r\n", "abc", "NO Updates Available", "blue",
         false},
        {"not found", 404, "[11]\r\nVersion=2099\r\n", "-", "Update Check failed!", "red", true},
        {"oversized", 200, "[11]\r\nVersion=2099\r\n" + QByteArray(2 * 1024 * 1024, 'x'), "-",
         "Update Check failed!", "red", true},
    };
    for (const auto& k : cases) {
        Check c;
        c.server.status = k.status;
        c.server.body = k.body;
        const auto dialog = c.Run();
        EXPECT_EQ(c.server.paths, QStringList(QStringLiteral("/update.php"))) << k.name;
        EXPECT_EQ(Text(*dialog, "lblLatest"), QLatin1String(k.latest)) << k.name;
        EXPECT_EQ(Text(*dialog, "lblRes"), QLatin1String(k.result)) << k.name;
        EXPECT_TRUE(Colour(*dialog).contains(QLatin1String(k.colour))) << k.name;
        // Looked up among all error boxes, so the case does not depend on how many others appear.
        const bool boxed = c.dialogs.Errors().contains(QStringLiteral(
            "Update Check failed!\r\rPlease check your Internet Connection or Choose another "
            "Server!"));
        EXPECT_EQ(boxed, k.failureBox) << k.name;
    }
}

TEST(UpdateChecker, ARedirectMayNotChangeTheScheme)
{
    for (const bool sameScheme : {true, false}) {
        Check c;
        // The first target stays on http at the local server, giving a second request; the other
        // switches to https, and the local server must see no further request.
        c.server.location = sameScheme ? (c.server.Base() + QStringLiteral("/moved.php")).toLatin1()
                                       : QByteArray("https://127.0.0.1:1/update.php");
        c.server.body = "[11]\r\nVersion=2016.6\r\n"; // also the answer after the redirect
        const auto dialog = c.Run();
        if (sameScheme) {
            EXPECT_EQ(c.server.paths, QStringList({"/update.php", "/moved.php"}));
        } else {
            EXPECT_EQ(c.server.paths, QStringList({"/update.php"}));
            EXPECT_EQ(Text(*dialog, "lblRes"), QStringLiteral("Update Check failed!"));
        }
    }
}

TEST(UpdateChecker, TheLinkOpensOnlyWhenThereIsAWebAddress)
{
    // Version 2017 is newer than 2016.6 in all three cases, so only the link differs: a web
    // address, none, and a file address.
    for (const QByteArray& dlink : {QByteArray("DLink=https://dl.example.com/rolvik\r\n"),
                                    QByteArray(), QByteArray("DLink=file:///etc/passwd\r\n")}) {
        Check c;
        c.server.body = "[11]\r\nVersion=2017\r\n" + dlink;
        const auto dialog = c.Run();
        QTest::mouseClick(dialog->findChild<QLabel*>(QStringLiteral("lblRes")), Qt::LeftButton);
        EXPECT_EQ(c.shell.opened, dlink.startsWith("DLink=https")
                                      ? QStringList(QStringLiteral("https://dl.example.com/rolvik"))
                                      : QStringList())
            << dlink.constData();
    }
}

TEST(UpdateChecker, NoConnectionARefusedConnectionAndASilentServer)
{
    {
        Check c;
        c.network.connected = false;
        const auto dialog = c.Run();
        EXPECT_EQ(c.dialogs.Errors(),
                  QStringList(QStringLiteral("You're not Connected to Internet!")));
        EXPECT_EQ(Text(*dialog, "lblRes"), QStringLiteral("Update Check failed!"));
        // Without a connection the check stops before any request is sent.
        EXPECT_TRUE(c.server.paths.isEmpty());
    }
    for (const bool silent : {false, true}) {
        Check c;
        // Listening and closing again yields a port number that refuses connections at once.
        QTcpServer closed; // a port nobody listens on any more
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        c.server.silent = silent;
        // Built by hand because Run always points server two at the local server.
        auto dialog = std::make_unique<TfrmUCheck>(
            Platform{&c.dialogs, &c.shell, nullptr, nullptr, &c.network},
            QStringList{QString(),
                        silent ? c.server.Base() : QStringLiteral("http://127.0.0.1:%1").arg(port),
                        QString()});
        dialog->setProperty("Tag", 11);
        dialog->Current()->setText(QStringLiteral("2016.6"));
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                          Qt::LeftButton);
        EXPECT_LT(clock.elapsed(), 10000) << "the deadline ends the wait";
        EXPECT_EQ(Text(*dialog, "lblRes"), QStringLiteral("Update Check failed!")) << silent;
        // Stops the test here on a mismatch, as the lines below index both entries.
        ASSERT_EQ(c.dialogs.shown.size(), 2u) << silent;
        EXPECT_EQ(c.dialogs.shown[0].kind, QStringLiteral("message")) << "the download's box";
        EXPECT_EQ(c.dialogs.shown[1].kind, QStringLiteral("error")) << "then the missing version's";
    }
}

TEST(UpdateChecker, TheHeaderButtonOpensItForThisProductAndVersion)
{
    WindowFixture w;
    w.Start();
    QString current, url;
    int tag = 0;
    // The click blocks while the modal dialog is open, so this is queued beforehand and runs in
    // the dialog's own event loop. Rejecting the dialog lets the click return. If another window
    // is active, the variables keep their initial values and the expectations fail.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<TfrmUCheck*>(QApplication::activeModalWidget())) {
            current = d->Current()->text();
            tag = d->property("Tag").toInt();
            url = d->UpdateUrl();
            d->reject();
        }
    });
    w.Click("btnUpdate");
    EXPECT_EQ(current, QStringLiteral("2016.6"));
    EXPECT_EQ(tag, 11);
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("/update.php")));
}

} // namespace
