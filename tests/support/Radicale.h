#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// Waits (up to 15 s) until a server started by a test answers on its port.
inline void WaitUntilListening(quint16 port)
{
    for (int i = 0; i < 200; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(100))
            return;
        QThread::msleep(50);
    }
}

// A Radicale CardDAV server for one test: on 127.0.0.1 at a free port, with storage of its own
// and a user in a plain htpasswd file, stopped when the object goes. No configuration file of
// the machine is read.
class RadicaleServer
{
  public:
    static bool Installed() { return QFileInfo::exists(QStringLiteral("/usr/bin/radicale")); }

    explicit RadicaleServer(QStringList extra = {}) : extra_(std::move(extra))
    {
        QFile users(dir_.filePath(QStringLiteral("users")));
        if (users.open(QIODevice::WriteOnly))
            users.write(User().toUtf8() + ':' + Password().toUtf8() + '\n');
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        Start();
    }
    ~RadicaleServer() { Stop(); }

    static QString User() { return QStringLiteral("mia"); }
    static QString Password() { return QStringLiteral("s3cret-for-the-test"); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    QString Storage() const { return dir_.filePath(QStringLiteral("collections")); }
    bool Running() const { return process_.state() == QProcess::Running; }

    // Starts it (again, on the same port and storage) and waits until it answers.
    void Start()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(
            QStringLiteral("/usr/bin/radicale"),
            QStringList{QStringLiteral("--config"), QString(), QStringLiteral("--server-hosts"),
                        QStringLiteral("127.0.0.1:%1").arg(port_),
                        QStringLiteral("--storage-filesystem-folder"), Storage(),
                        QStringLiteral("--auth-type"), QStringLiteral("htpasswd"),
                        QStringLiteral("--auth-htpasswd-filename"),
                        dir_.filePath(QStringLiteral("users")),
                        QStringLiteral("--auth-htpasswd-encryption"), QStringLiteral("plain")} +
                extra_);
        process_.waitForStarted();
        WaitUntilListening(port_);
    }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

  private:
    QTemporaryDir dir_;
    QStringList extra_;
    quint16 port_ = 0;
    QProcess process_;
};
