// Arbitrary bytes as a group's history log, beside a group file, its photos and files the
// history keeps: start-up's repair, a read of the history and the repair Undo runs first never
// change or remove the group file or a current photo, never remove a kept file (a damaged log
// is set aside, not acted on), and a second repair finds nothing more to do. The log can only
// prove a change never made by naming what the group file holds (its size and hash), which
// these inputs do not know, so every photo and the group file must stay as they are.
#include "book/DataPaths.h"
#include "book/History.h"
#include "book/HistoryLog.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace
{

void Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "fixture written");
    file.write(bytes);
}

// Every file below the folder with its bytes (the history's own files apart).
std::map<QString, QByteArray> Data(const QString& root)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/History/")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out[QDir(root).relativeFilePath(path)] = file.readAll();
    }
    return out;
}

// The kept files' contents, wherever a set-aside moved them.
std::multiset<QByteArray> Kept(const QString& history)
{
    std::multiset<QByteArray> out;
    QDirIterator it(history, {QStringLiteral("*.jpg"), QStringLiteral("*.dat")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            out.insert(file.readAll());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NeedApplication();

    QTemporaryDir& dir = FuzzFolder();
    const QString root = dir.path();
    for (const char* folder : {"/MyID", "/Photos", "/History"})
        QDir(root + QLatin1String(folder)).removeRecursively();
    const DataPaths paths(root + QLatin1Char('/'));
    Put(root + QStringLiteral("/MyID/G.dat"), "[Ann]\r\nName=Ann\r\n[Bo]\r\nName=Bo\r\n");
    // Photos start as JPEG files do; their content does not matter here.
    Put(root + QStringLiteral("/Photos/G/Ann.jpg"), "\xFF\xD8\xFF the photo Ann has now");
    Put(root + QStringLiteral("/Photos/G/Bo.jpg"), "\xFF\xD8\xFF the photo Bo has now");
    const QString history = root + QStringLiteral("/History/G");
    for (int seq = 1; seq <= 4; ++seq) {
        for (int k = 1; k <= 2; ++k)
            Put(history + QStringLiteral("/%1-%2.jpg").arg(seq).arg(k),
                "\xFF\xD8\xFF an old photo " + QByteArray::number(seq * 10 + k));
        Put(history + QStringLiteral("/%1.dat").arg(seq), "[Old]\r\nName=Old\r\n");
    }
    Put(history + QStringLiteral("/changes.log"),
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    const std::map<QString, QByteArray> before = Data(root);
    const std::multiset<QByteArray> keptBefore = Kept(history);
    try {
        History::RepairAll(paths);
        int damaged = 0;
        History::Read(paths, QStringLiteral("G"), &damaged);
        {
            const FileSystem::FolderLock lock(paths.MyIdFolder());
            History::RepairForUndo(paths, QStringLiteral("G"));
        }
    } catch (const RolvikError&) {
    }
    FileSystem::TakeWarnings();
    // A photo only a change proven never made wrote may go back to none; nothing that stood
    // before changes or goes.
    const std::map<QString, QByteArray> after = Data(root);
    for (const auto& [file, bytes] : before) {
        const auto now = after.find(file);
        Check(now != after.end() && now->second == bytes,
              "the group file and every current photo are as they were");
    }
    // A repair may drop the kept files of half an entry a writer left; a set-aside keeps all.
    const std::multiset<QByteArray> keptAfter = Kept(history);
    Check(std::includes(keptBefore.begin(), keptBefore.end(), keptAfter.begin(), keptAfter.end()),
          "no kept file is made up");

    // What the repair left needs no second one.
    QFile log(history + QStringLiteral("/changes.log"));
    const QByteArray repaired = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    log.close();
    try {
        History::RepairAll(paths);
    } catch (const RolvikError&) {
    }
    Check(FileSystem::TakeWarnings().isEmpty(), "a log is set aside once");
    QFile again(history + QStringLiteral("/changes.log"));
    const QByteArray twice = again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    Check(twice == repaired, "a second repair changes nothing");
    return 0;
}
