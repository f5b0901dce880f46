// Two instances of the program on one folder (it can simply be started twice), each saving
// 200 records while a third keeps starting up and clearing leftovers: every save lands, each
// once in the group's history, and no instance deletes a temporary file another one is writing.
#include "Harness.h"

#include "book/History.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"

#include <gtest/gtest.h>

namespace
{

const QString kCase = QStringLiteral(ROLVIK_FAULT_CASE);

TEST(TwoInstances, EverySaveOfBothLandsAndNoWriteIsCutShort)
{
    ContactBook book;
    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    a.start(kCase, {book.appDir, QStringLiteral("many"), book.reportDir + QStringLiteral("/a.txt"),
                    QStringLiteral("A")});
    b.start(kCase, {book.appDir, QStringLiteral("many"), book.reportDir + QStringLiteral("/b.txt"),
                    QStringLiteral("B")});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    int starts = 0;
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        RunCommand(kCase, {book.appDir, QStringLiteral("start"), book.Report()});
        ++starts;
        a.waitForFinished(10);
        b.waitForFinished(10);
    }
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);

    for (const char* report : {"/a.txt", "/b.txt"}) {
        QFile file(book.reportDir + QLatin1String(report));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("error: ")) << report;
    }
    const QStringList records =
        IniFile(book.appDir + QStringLiteral("MyID/Friends.dat")).ReadSections();
    EXPECT_EQ(records.size(), 300 + 400);
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < 200; ++i)
            EXPECT_TRUE(records.contains(QLatin1String(prefix) + QString::number(i)))
                << prefix << i << " was lost";
    for (const QString& name : TreeOf(book.appDir).keys())
        EXPECT_FALSE(FileSystem::IsTemporaryName(QFileInfo(name).fileName())) << name.toStdString();
    // Both instances' saves are in the one history, each once, numbered in the order made.
    const std::vector<History::Entry> history =
        History::Read(DataPaths(book.appDir), QStringLiteral("Friends"));
    ASSERT_EQ(history.size(), 400u);
    QSet<QString> saved;
    for (size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].seq, i + 1);
        saved.insert(history[i].records.value(0));
    }
    EXPECT_EQ(saved.size(), 400);
    std::printf("[ figures  ] 2 x 200 saves, %d starts meanwhile, %lld records on disk\n", starts,
                static_cast<long long>(records.size()));
}

} // namespace
