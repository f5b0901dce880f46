/*
 * Builds a contact folder on disk, runs outside programs and reads a folder back as a value that
 * can be compared. ContactBook writes its whole tree in its constructor, so its paths are usable
 * at once. TreeOf maps a folder to its bytes, so maps taken before and after a RunCommand show
 * what the program changed. The helpers share no state and are tied together only by the paths
 * passed to them.
 */
#pragma once

#include "support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

// A group of a few hundred records with Ann among them, her photo, and a picked photo.
struct ContactBook {
    // Owns everything below it: the folder is deleted with this object, so the paths must not
    // outlive it.
    QTemporaryDir base;
    QString appDir;    // ends with "/"
    QString pickedJpg; // outside the program folder
    QString reportDir;

    ContactBook()
    {
        appDir = base.path() + QStringLiteral("/app/");
        QDir().mkpath(appDir + QStringLiteral("MyID"));
        // QFile creates no missing folders, so these must exist before Write is called.
        QDir().mkpath(appDir + QStringLiteral("Photos/Friends"));
        QByteArray group;
        for (int i = 0; i < 300; ++i) {
            // Ann sits mid-file with records on both sides; at i = 150 her number is +47 555 1150.
            const QByteArray name =
                i == 150 ? QByteArray("Ann") : "Person " + QByteArray::number(i);
            group += "[" + name + "]\r\nGen=1\r\nName=" + name +
                     "\r\nMonth=3\r\nDate=14\r\nBG=4\r\n"
                     "Height=170\r\nWeight=70\r\nPN=+47 555 " +
                     QByteArray::number(1000 + i) + "\r\nAddress=" + QByteArray::number(i) +
                     " Harbour Lane, Bergen\r\nTag=friend,sailing\r\n";
        }
        Write(appDir + QStringLiteral("MyID/Friends.dat"), group);
        Write(appDir + QStringLiteral("Photos/Friends/Ann.jpg"),
              MakeJpeg(60, 60, Rgb{10, 90, 200}));
        pickedJpg = base.path() + QStringLiteral("/picked/new.jpg");
        QDir().mkpath(base.path() + QStringLiteral("/picked"));
        Write(pickedJpg, MakeJpeg(80, 64, Rgb{200, 200, 20}));
        reportDir = base.path() + QStringLiteral("/report");
        QDir().mkpath(reportDir);
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QString Report() const { return reportDir + QStringLiteral("/report.txt"); }
    QString ReportText() const
    {
        QFile file(Report());
        // A report that was never written reads as empty text.
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

// Every file below a folder with its bytes; folders as empty entries ending in "/".
inline QMap<QString, QByteArray> TreeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    const QDir base(folder);
    // Hidden is needed to list names that start with a dot.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            // The slash keeps an empty folder distinct from an empty file.
            tree.insert(base.relativeFilePath(path) + QLatin1Char('/'), {});
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            tree.insert(base.relativeFilePath(path), file.readAll());
        }
    }
    return tree;
}

inline void CopyTree(const QString& from, const QString& to)
{
    // The "/." copies the contents, dot files included, rather than nesting the folder itself
    // inside an existing target.
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-a"), from + QStringLiteral("/."), to});
}

// exitCode means something only while killed is false.
struct Outcome {
    bool killed = false;
    int exitCode = 0;
};

inline Outcome RunCommand(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    process.waitForFinished(timeoutMs);
    return {process.exitStatus() == QProcess::CrashExit, process.exitCode()};
}

inline bool HaveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}
