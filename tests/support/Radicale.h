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

#include <filesystem>
#include <string>

// A free port on 127.0.0.1 at the moment of asking; another test may take it before our server
// binds it, which ServerStarted sees.
inline quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// True when the process itself listens on 127.0.0.1:port. A connection alone could reach another
// test's server that took the port first, and then every login fails.
inline bool ListensOn(qint64 pid, quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArray inode;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
            inode = fields[9];
    }
    if (inode.isEmpty())
        return false;
    const std::string socket = "socket:[" + inode.toStdString() + "]";
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error).string() == socket)
            return true;
    return false;
}

// Waits (up to 15 s) until the server a test started listens on its port; false when it ended
// first (the port was taken) or never did.
inline bool ServerStarted(const QProcess& process, quint16 port)
{
    for (int i = 0; i < 300; ++i) {
        if (process.state() != QProcess::Running)
            return false;
        if (ListensOn(process.processId(), port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Stops a server a test started.
inline void StopServer(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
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
        for (int attempt = 0; attempt < 8 && !Running(); ++attempt) {
            port_ = FreePort();
            Launch();
        }
    }
    ~RadicaleServer() { Stop(); }

    static QString User() { return QStringLiteral("mia"); }
    static QString Password() { return QStringLiteral("s3cret-for-the-test"); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    QString Storage() const { return dir_.filePath(QStringLiteral("collections")); }
    bool Running() const { return process_.state() == QProcess::Running; }

    // Starts it again, on the same port and storage, and waits until it answers.
    void Start()
    {
        for (int attempt = 0; attempt < 40 && !Launch(); ++attempt)
            QThread::msleep(250);
    }
    void Stop() { StopServer(process_); }

  private:
    bool Launch()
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
        if (ServerStarted(process_, port_))
            return true;
        StopServer(process_);
        return false;
    }

    QTemporaryDir dir_;
    QStringList extra_;
    quint16 port_ = 0;
    QProcess process_;
};
