// The search as you type over 100,000 contacts in 10 groups of 10,000: each keystroke of a
// typed name through the index (the lookup of every group file's identity included), beside a
// plain substring scan of the same bytes; the same keystrokes in the real window, with the
// longest pause of its event loop; and what the index keeps beside the files' size.
#include "DataGenerator.h"

#include "app/RolvikFrm.h"
#include "app/SearchBox.h"
#include "core/IniFile.h"
#include "platform/Registry.h"
#include "rules/SupportLinks.h"
#include "search/BookIndex.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace
{

constexpr int kGroups = 10, kPerGroup = 10000;
const QString kTyped = QStringLiteral("Bj\u00f8rn Haugen");

// The book, written once for every benchmark here.
const QString& BookDir()
{
    static QTemporaryDir dir;
    static const QString appDir = [] {
        const QString app = dir.path() + QLatin1Char('/');
        QDir().mkpath(app + QStringLiteral("MyID"));
        for (int g = 0; g < kGroups; ++g) {
            QFile file(app + QStringLiteral("MyID/Group %1.dat").arg(g));
            file.open(QIODevice::WriteOnly);
            file.write(BenchData::GroupFile(kPerGroup, 100 + quint32(g)));
        }
        return app;
    }();
    return appDir;
}

QStringList Keystrokes()
{
    QStringList out;
    for (qsizetype i = 1; i <= kTyped.size(); ++i)
        out << kTyped.left(i);
    return out;
}

void Report(benchmark::State& state, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["longest_ms"] = samples.back();
}

double Ms(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    Search::BookIndex index{DataPaths(BookDir())};
    index.Refresh();
    std::vector<double> samples;
    size_t found = 0;
    for (auto _ : state) {
        for (const QString& typed : Keystrokes()) {
            QElapsedTimer clock;
            clock.start();
            index.Refresh();
            const Search::Results results = index.Find(SearchText::Query(typed), 50);
            samples.push_back(Ms(clock));
            found = results.hits.size();
            benchmark::DoNotOptimize(results);
        }
    }
    if (found == 0)
        state.SkipWithError("the typed name found nothing");
    Report(state, samples);
}

// Texts that defeat the early end of a search: letters that start no name but stand in most
// records, digits, a text found nowhere, a word in every e-mail address.
void BM_SearchHardKeys(benchmark::State& state)
{
    Search::BookIndex index{DataPaths(BookDir())};
    index.Refresh();
    std::vector<double> samples;
    for (auto _ : state) {
        for (const char* typed : {"e", "9", "0 5", "xq", "@", "example", "com", "n e", "ø"}) {
            QElapsedTimer clock;
            clock.start();
            index.Refresh();
            benchmark::DoNotOptimize(index.Find(SearchText::Query(QString::fromUtf8(typed)), 50));
            samples.push_back(Ms(clock));
        }
    }
    Report(state, samples);
}

// The keystroke after a group of 10,000 changed: saved by this program (its parse is shared),
// or rewritten by another one (read and parsed again). Either way only the changed records
// are folded again.
void BM_SearchAfterChange(benchmark::State& state)
{
    const bool elsewhere = state.range(0) != 0;
    Search::BookIndex index{DataPaths(BookDir())};
    index.Refresh();
    const QString path = BookDir() + QStringLiteral("MyID/Group 3.dat");
    const QString record = BenchData::RecordName(5000);
    std::vector<double> samples;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString hobby = QStringLiteral("kayaking %1").arg(++round);
        if (elsewhere) {
            QByteArray bytes;
            {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                bytes = file.readAll();
            }
            const qsizetype at = bytes.indexOf("\r\n[", bytes.size() / 2);
            bytes.insert(at + 2, "[Added " + QByteArray::number(round) + "]\r\nName=Zed\r\n");
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        } else {
            IniFile group(path);
            IniFile::Batch batch(group);
            batch.WriteString(record, QStringLiteral("Hobby"), hobby);
            batch.Commit();
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        index.Refresh();
        const Search::Results results =
            index.Find(SearchText::Query(elsewhere ? QStringLiteral("zed") : hobby), 50);
        samples.push_back(Ms(clock));
        if (results.hits.empty())
            state.SkipWithError("the change was not found");
    }
    Report(state, samples);
}

// The floor: the typed text, folded, looked for with memmem in the same bytes, every match.
void BM_SearchFloor(benchmark::State& state)
{
    Search::BookIndex index{DataPaths(BookDir())};
    index.Refresh();
    const std::vector<QByteArrayView> texts = index.Texts();
    std::vector<double> samples;
    for (auto _ : state) {
        for (const QString& typed : Keystrokes()) {
            QElapsedTimer clock;
            clock.start();
            const QByteArray needle = SearchText::Fold(typed).toLower();
            size_t matches = 0;
            for (const QByteArrayView text : texts) {
                const char* p = text.data();
                const char* const end = p + text.size();
                while (const void* hit =
                           memmem(p, size_t(end - p), needle.data(), size_t(needle.size()))) {
                    ++matches;
                    p = static_cast<const char*>(hit) + 1;
                }
            }
            samples.push_back(Ms(clock));
            benchmark::DoNotOptimize(matches);
        }
    }
    Report(state, samples);
}

// Reading every group into a new index: what the background read after start costs.
void BM_SearchFirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        IniFile::DropCache();
        Search::BookIndex index{DataPaths(BookDir())};
        index.Refresh();
        benchmark::DoNotOptimize(index);
    }
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_SearchMemory(benchmark::State& state)
{
    for (auto _ : state) {
        IniFile::DropCache();
        malloc_trim(0);
        const size_t before = HeapInUse();
        Search::BookIndex index{DataPaths(BookDir())};
        index.Refresh();
        malloc_trim(0);
        const size_t kept = HeapInUse() - before;
        const double files = double(index.FileBytes());
        state.counters["files_MB"] = files / 1048576.0;
        state.counters["index_MB"] = double(index.MemoryBytes()) / 1048576.0;
        state.counters["heap_MB"] = double(kept) / 1048576.0;
        state.counters["index_per_file"] = double(index.MemoryBytes()) / files;
        state.counters["heap_per_file"] = double(kept) / files;
    }
}

// The real window: each keystroke until its results are shown, and the longest time the event
// loop went without turning (a timer that fires whenever the loop is free).
void BM_SearchWindow(benchmark::State& state)
{
    FakePlatform fake;
    fake.registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    TRolvikFrm window(BookDir(), BookDir() + QStringLiteral("rolvik"), fake.Get());
    window.show();
    window.activateWindow();
    QTest::qWaitForWindowExposed(&window);
    SearchBox* box = window.Search();
    box->setFocus();
    const auto answered = [box] { return box->Shown() && box->Shown()->typed == box->text(); };
    const auto waitForAnswer = [&] {
        while (!answered())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    // The first keystroke after start: the groups are read in the background meanwhile.
    QElapsedTimer first;
    first.start();
    QTest::keyClicks(box, kTyped.left(1));
    waitForAnswer();
    state.counters["first_ms"] = Ms(first);
    state.counters["first_reading"] = double(box->Shown()->reading.size());
    // And the answer from every group, once the read is done.
    while (!box->Shown()->reading.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    state.counters["first_whole_ms"] = Ms(first);
    QTest::keyClick(box, Qt::Key_Escape);

    QElapsedTimer loop;
    double longestPause = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, Ms(loop));
        loop.restart();
    });
    std::vector<double> samples;
    for (auto _ : state) {
        loop.start();
        beat.start();
        for (const QString& typed : Keystrokes()) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClicks(box, typed.right(1));
            waitForAnswer();
            samples.push_back(Ms(clock));
        }
        beat.stop();
        QTest::keyClick(box, Qt::Key_Escape);
    }
    if (box->Shown()->hits.empty())
        state.SkipWithError("the typed name found nothing");
    state.counters["longest_pause_ms"] = longestPause;
    Report(state, samples);
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchHardKeys)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchAfterChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchFirstRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
