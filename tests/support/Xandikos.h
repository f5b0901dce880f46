#pragma once

#include "support/Radicale.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <utility>
#include <vector>

// A Xandikos CardDAV server for one test (Debian `xandikos`): on 127.0.0.1 at a free port, with
// storage of its own and its default address book, stopped when the object goes. It asks for no
// login; the user and password are sent and ignored, as a server behind a proxy would.
class XandikosServer
{
  public:
    static bool Installed() { return QFileInfo::exists(QStringLiteral("/usr/bin/xandikos")); }

    XandikosServer()
    {
        for (int attempt = 0; attempt < 8 && process_.state() != QProcess::Running; ++attempt)
            Launch();
    }
    ~XandikosServer() { StopServer(process_); }

    static QString User() { return QStringLiteral("user"); }
    static QString Password() { return QStringLiteral("unused"); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    // The address book --defaults makes.
    QString AddressBook() const { return Url() + QStringLiteral("user/contacts/addressbook/"); }
    // Puts the cards straight into the address book's store (a git repository, committed at
    // once), as a PUT of each would take a fifth of a second: for books of thousands.
    void Seed(const std::vector<std::pair<QString, QByteArray>>& cards) const
    {
        const QString book = dir_.path() + QStringLiteral("/user/contacts/addressbook/");
        for (const auto& [name, card] : cards) {
            QFile file(book + name);
            if (file.open(QIODevice::WriteOnly))
                file.write(card);
        }
        for (const QStringList& args :
             {QStringList{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral(".")},
              QStringList{QStringLiteral("-c"), QStringLiteral("user.name=seed"),
                          QStringLiteral("-c"), QStringLiteral("user.email=seed@example.org"),
                          QStringLiteral("commit"), QStringLiteral("-qm"),
                          QStringLiteral("seed")}}) {
            QProcess git;
            git.setWorkingDirectory(book);
            git.start(QStringLiteral("git"), args);
            git.waitForFinished(-1);
        }
    }

  private:
    void Launch()
    {
        port_ = FreePort();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral("/usr/bin/xandikos"),
                       {QStringLiteral("--defaults"), QStringLiteral("-d"), dir_.path(),
                        QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        QString::number(port_)});
        process_.waitForStarted();
        if (!ServerStarted(process_, port_))
            StopServer(process_);
    }

  private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
};
