// Speed and memory of the store on large contact books, each figure beside its floor and its
// peers, measured in the same run. `scripts/bench` runs it and prints the ratio table.
#include "DataGenerator.h"

#include "editor/PhotoDecoder.h"
#include "export/Birthdays.h"
#include "export/CsvExport.h"
#include "export/ImportReportDialog.h"
#include "export/Interchange.h"
#include "filter/CategoryFilter.h"
#include "store/FileSystem.h"
#include "store/IniFile.h"
#include "store/Record.h"
#include "store/Records.h"
#include "support/Fakes.h"
#include "viewer/ListWriters.h"
#include "viewer/ViewerModel.h"
#include "viewer/ViewerPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <map>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{

const int kSizes[] = {1000, 10000, 100000};

struct Data {
    QTemporaryDir dir;
    std::map<int, QString> files;
    QStringList tenGroups; // ten groups of 10,000 for the tag search
    QByteArray jpeg;
};
Data* g_data = nullptr;

const QString& FileOf(int contacts)
{
    return g_data->files.at(contacts);
}

QByteArray ReadFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    bytes.resize(size);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    return bytes;
}

// Reads a file into a buffer that is reused from one call to the next: the floor of every
// operation that reads a whole group, without the page faults of a fresh allocation.
void ReadInto(const QString& path, QByteArray& buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    if (buffer.size() < size)
        buffer.resize(size);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer.data() + got, size_t(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
}

void SetBytes(benchmark::State& state, int contacts)
{
    state.counters["MB"] = double(QFileInfo(FileOf(contacts)).size()) / 1e6;
}

// --- floors ---------------------------------------------------------------------------------

void BM_ReadBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFile(FileOf(int(state.range(0)))));
    SetBytes(state, int(state.range(0)));
}

void BM_ReadSplitLines(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray bytes = ReadFile(FileOf(int(state.range(0))));
        std::vector<std::string_view> lines;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = nl ? nl : end;
            lines.emplace_back(p, size_t(stop - p));
            p = stop + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}

// --- peers ----------------------------------------------------------------------------------

int NoHandler(void*, const char*, const char*, const char*)
{
    return 1;
}

void BM_Inih(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(FileOf(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini_parse(path.constData(), NoHandler, nullptr));
}

void BM_QSettings(benchmark::State& state)
{
    for (auto _ : state) {
        QSettings settings(FileOf(int(state.range(0))), QSettings::IniFormat);
        qsizetype values = 0;
        for (const QString& group : settings.childGroups()) {
            settings.beginGroup(group);
            for (const QString& key : settings.childKeys())
                values += settings.value(key).toString().size();
            settings.endGroup();
        }
        benchmark::DoNotOptimize(values);
    }
}

void BM_ReadReused(benchmark::State& state)
{
    QByteArray buffer;
    for (auto _ : state)
        ReadInto(FileOf(int(state.range(0))), buffer);
}

void BM_ReadTenReused(benchmark::State& state)
{
    QByteArray buffer;
    for (auto _ : state)
        for (const QString& group : g_data->tenGroups)
            ReadInto(g_data->dir.path() + QStringLiteral("/MyID/") + group + QStringLiteral(".dat"),
                     buffer);
}

// --- Rolvik ---------------------------------------------------------------------------------

DataPaths BenchPaths()
{
    return DataPaths(g_data->dir.path() + QLatin1Char('/'));
}

// The viewer's Show through its model, as the page runs it (without a view to paint).
void BM_ViewerShowGroup(benchmark::State& state)
{
    ViewerModel model;
    ShowRequest request;
    request.groups = {QStringLiteral("g%1").arg(state.range(0))};
    for (auto _ : state) {
        IniFile::DropCache(); // the file changed since the last Show: a full parse
        model.Show(BenchPaths(), request);
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["rows"] = model.RowCount();
}

void BM_ViewerShowTag(benchmark::State& state)
{
    ViewerModel model;
    ShowRequest request;
    request.tagMode = true;
    request.groups = g_data->tenGroups;
    request.tagText = QStringLiteral("friend");
    for (auto _ : state) {
        IniFile::DropCache();
        model.Show(BenchPaths(), request);
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["rows"] = model.RowCount();
}

// A header click on the Name column of the 100,000 rows Show listed.
void BM_ViewerSort(benchmark::State& state)
{
    ViewerModel model;
    ShowRequest request;
    request.groups = {QStringLiteral("g%1").arg(state.range(0))};
    model.Show(BenchPaths(), request);
    bool ascending = true;
    for (auto _ : state) {
        model.SortBy(3, ascending);
        ascending = !ascending;
    }
}

void BM_ListGroup(benchmark::State& state)
{
    for (auto _ : state) {
        IniFile::DropCache(); // as after the file changed: a full parse
        QStringList names;
        IniFile(FileOf(int(state.range(0)))).ReadSections(names);
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_ListGroupUnchanged(benchmark::State& state)
{
    IniFile(FileOf(int(state.range(0)))).ReadSections();
    for (auto _ : state) {
        QStringList names;
        IniFile(FileOf(int(state.range(0)))).ReadSections(names);
        benchmark::DoNotOptimize(names.size());
    }
}

// The reads of loading a record into the editor, through one fresh IniFile.
void LoadRecord(int contacts)
{
    const IniSnapshot file = IniFile(FileOf(contacts)).Snapshot();
    const QString name = BenchData::RecordName(contacts / 2);
    if (!file.ReadString(name, QStringLiteral("Name"), QString()).isEmpty())
        benchmark::DoNotOptimize(ReadRecord(file, name));
}

void BM_LoadRecordChanged(benchmark::State& state)
{
    for (auto _ : state) {
        IniFile::DropCache();
        LoadRecord(int(state.range(0)));
    }
}

void BM_LoadRecordUnchanged(benchmark::State& state)
{
    LoadRecord(int(state.range(0)));
    for (auto _ : state)
        LoadRecord(int(state.range(0)));
}

void BM_FilterRun(benchmark::State& state)
{
    const FilterChoice choice{15, QStringLiteral("chess"), -1}; // "Hobby (R)" contains "chess"
    qsizetype kept = 0;
    for (auto _ : state) {
        IniFile::DropCache();
        const IniSnapshot file = IniFile(FileOf(int(state.range(0)))).Snapshot();
        kept = FilterRecords(file, choice).size();
    }
    state.counters["kept"] = double(kept);
}

void BM_SaveRecord(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    IniFile ini(FileOf(contacts));
    const QString name = BenchData::RecordName(contacts / 2);
    // What the editor holds; each save changes the phone number, as a user would.
    ContactRecord record = ReadRecord(ini.Snapshot(), name);
    int n = 0;
    for (auto _ : state) {
        record.SetText(Field::PN, QStringLiteral("+47 %1").arg(++n));
        IniFile::Batch batch(ini);
        WriteRecord(batch, name, record);
        batch.Commit();
    }
}

// read + write a temporary file + flush to disk + rename: what any safe save must do.
void BM_SaveFloor(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray bytes = ReadFile(path);
        const QByteArray temp = QFile::encodeName(path + QStringLiteral(".floor"));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.constData(), QFile::encodeName(path).constData());
    }
}

void BM_DecodeFrame(benchmark::State& state)
{
    state.counters["jpeg_MB"] = double(g_data->jpeg.size()) / 1e6;
    for (auto _ : state)
        benchmark::DoNotOptimize(Photos::DecodeForFrame(g_data->jpeg, QStringLiteral("bench.jpg")));
}

void BM_DecodeFull(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Photos::DecodeFull(g_data->jpeg, QStringLiteral("bench.jpg")));
}

void BM_QImageReaderScaled(benchmark::State& state)
{
    for (auto _ : state) {
        QBuffer buffer(&g_data->jpeg);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(QSize(128, 96));
        benchmark::DoNotOptimize(reader.read());
    }
}

long StatusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            kb = std::atol(line + std::strlen(field));
    if (f)
        std::fclose(f);
    return kb;
}

// Peak memory of an operation, above what the process held before it, measured in a fresh
// process (this program, run with `flag`) so that nothing freed by earlier benchmarks hides it.
void PeakInFreshProcess(benchmark::State& state, const char* flag)
{
    const int contacts = int(state.range(0));
    double peakMb = 0;
    for (auto _ : state) {
        const QByteArray command = "'" +
                                   QFile::encodeName(QCoreApplication::applicationFilePath()) +
                                   "' " + flag + " '" + QFile::encodeName(FileOf(contacts)) + "'";
        FILE* child = ::popen(command.constData(), "r");
        long before = 0, peak = 0;
        if (!child || std::fscanf(child, "%ld %ld", &before, &peak) != 2)
            state.SkipWithError("the measuring process did not report");
        if (child)
            ::pclose(child);
        peakMb = double(peak - before) / 1024.0;
    }
    state.counters["peak_MB"] = peakMb;
    SetBytes(state, contacts);
}

// Peak memory while listing a group.
void BM_ListPeakMemory(benchmark::State& state)
{
    PeakInFreshProcess(state, "--list-peak");
}

// --- copies and birthdays ---------------------------------------------------------------------

// The birthday export of the 100,000-record group into a new file.
void BM_BirthdayExport(benchmark::State& state)
{
    const QString target = g_data->dir.path() + QStringLiteral("/Birthday.dat");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        IniFile::DropCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExportBirthdays(FileOf(100000), target, 2026));
    }
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}

// Its floor: read the group (reused buffer) and write the output's bytes atomically.
void BM_BirthdayFloor(benchmark::State& state)
{
    const QString target = g_data->dir.path() + QStringLiteral("/Birthday.dat");
    QByteArray buffer;
    const QByteArray out(qsizetype(QFileInfo(target).size()), 'x');
    for (auto _ : state) {
        ReadInto(FileOf(100000), buffer);
        QSaveFile file(g_data->dir.path() + QStringLiteral("/floor2.out"));
        file.open(QIODevice::WriteOnly);
        file.write(out);
        file.commit();
    }
}

ContactRecord BenchRecord()
{
    ContactRecord r;
    r.SetText(Field::Name, QStringLiteral("Copied Person"));
    r.SetText(Field::PN, QStringLiteral("+47 55 00 00 00"));
    return r;
}

// "Add to ..." into the ten groups of 10,000, beside ten single saves into the same groups.
void BM_CopyToTenGroups(benchmark::State& state)
{
    for (auto _ : state)
        Records::CopyToGroups(BenchPaths(), g_data->tenGroups, QStringLiteral("Copied"),
                              BenchRecord(), {});
}

void BM_TenSingleSaves(benchmark::State& state)
{
    for (auto _ : state)
        for (const QString& group : g_data->tenGroups)
            Records::Save(
                BenchPaths(),
                {group, QStringLiteral("Copied"), QStringLiteral("Copied"), BenchRecord(), {}, {}});
}

// --- list files and the CSV export ---------------------------------------------------------

// A writer on the 100,000 rows Show listed, to a file replaced atomically.
void WriteList(benchmark::State& state, ListType type)
{
    ViewerModel model;
    ShowRequest request;
    request.groups = {QStringLiteral("g100000")};
    model.Show(BenchPaths(), request);
    const QString out = g_data->dir.path() + QStringLiteral("/list.out");
    for (auto _ : state)
        SaveList(model, type, out);
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}
void BM_WriteHtml(benchmark::State& state)
{
    WriteList(state, ListType::Html);
}
void BM_WriteXml(benchmark::State& state)
{
    WriteList(state, ListType::Xml);
}
void BM_WriteText(benchmark::State& state)
{
    WriteList(state, ListType::Text);
}

// The floor of a writer: the same number of bytes from memory, with the same flush and rename.
void BM_WriteFloor(benchmark::State& state)
{
    const QByteArray bytes(qsizetype(state.range(0)) * 1000, 'x');
    const QString out = g_data->dir.path() + QStringLiteral("/floor.out");
    for (auto _ : state) {
        QSaveFile file(out);
        file.open(QIODevice::WriteOnly);
        for (qsizetype pos = 0; pos < bytes.size(); pos += 1 << 16)
            file.write(bytes.constData() + pos, qMin<qsizetype>(1 << 16, bytes.size() - pos));
        file.commit();
    }
}

// The CSV export of the whole 100,000-record group through the dialog's code path.
void BM_CsvExport(benchmark::State& state)
{
    FakePlatform fake;
    ViewerPage viewer(BenchPaths(), fake.Get());
    viewer.SetGroups({QStringLiteral("g100000")});
    const QString out = g_data->dir.path() + QStringLiteral("/export.csv");
    for (auto _ : state) {
        IniFile::DropCache(); // as Show after the file changed
        TfrmCSV dialog(BenchPaths(), fake.Get(), viewer);
        dialog.findChild<QRadioButton*>(QStringLiteral("et2"))->setChecked(true);
        auto* groups = dialog.findChild<QListWidget*>(QStringLiteral("lstGroup"));
        for (int i = 0; i < groups->count(); ++i)
            if (groups->item(i)->text() == QLatin1String("g100000"))
                groups->item(i)->setCheckState(Qt::Checked);
        dialog.findChild<QLineEdit*>(QStringLiteral("txtLoc"))->setText(out);
        dialog.SetProgressDelay(1 << 30); // no progress window in a benchmark
        dialog.Button8Click();
    }
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}

// The 100,000-contact group as one vCard file, photos included (the generated group has none).
void BM_VCardExport(benchmark::State& state)
{
    const QString out = g_data->dir.path() + QStringLiteral("/g100000.vcf");
    double building = 0, writing = 0;
    for (auto _ : state) {
        IniFile::DropCache();
        QElapsedTimer timer;
        timer.start();
        const QByteArray cards =
            Interchange::VCardOfGroups(BenchPaths(), {QStringLiteral("g100000")});
        building += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        SaveWholeFile(out, cards);
        writing += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
    state.counters["build_ms"] = building / double(state.iterations());
    state.counters["write_ms"] = writing / double(state.iterations());
}

// That file read into an empty group: parse, map, one atomic write of the group file.
void BM_VCardImport(benchmark::State& state)
{
    const QString in = g_data->dir.path() + QStringLiteral("/g100000.vcf");
    if (!QFileInfo::exists(in))
        SaveWholeFile(in, Interchange::VCardOfGroups(BenchPaths(), {QStringLiteral("g100000")}));
    const QString group = QStringLiteral("imported");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(BenchPaths().GroupFile(group));
        IniFile::DropCache();
        state.ResumeTiming();
        const auto report = Interchange::ImportVCard(BenchPaths(), in, group);
        benchmark::DoNotOptimize(report.cards);
    }
    QFile::remove(BenchPaths().GroupFile(group));
}

// The peer: abook (Debian's ncurses address book) converting the same contacts, from its own
// file format, to vCard. Its file is written from the group before the timing starts.
void BM_AbookToVCard(benchmark::State& state)
{
    const QString abook = QStandardPaths::findExecutable(QStringLiteral("abook"));
    if (abook.isEmpty()) {
        state.SkipWithError("abook is not installed");
        return;
    }
    const QString book = g_data->dir.path() + QStringLiteral("/g100000.abook");
    if (!QFileInfo::exists(book)) {
        const IniSnapshot file = IniFile(FileOf(100000)).Snapshot();
        QByteArray text = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n";
        int i = 0;
        for (const QString& section : file.ReadSections()) {
            const ContactRecord r = ReadRecord(file, section);
            text += "\n[" + QByteArray::number(i++) + "]\nname=" + r.Text(Field::Name).toUtf8();
            const std::pair<const char*, Field> keys[] = {
                {"email", Field::Mail}, {"address", Field::Address}, {"phone", Field::PN},
                {"mobile", Field::HPN}, {"fax", Field::Fax},         {"nick", Field::NName},
                {"url", Field::Web}};
            for (const auto& [key, field] : keys)
                if (!r.Text(field).isEmpty())
                    text += '\n' + QByteArray(key) + '=' + r.Text(field).toUtf8();
            text += '\n';
        }
        QFile out(book);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    const QString vcf = g_data->dir.path() + QStringLiteral("/abook.vcf");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(vcf); // abook never writes over a file
        state.ResumeTiming();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), g_data->dir.path());
        process.setProcessEnvironment(env);
        process.start(abook, {QStringLiteral("--convert"), QStringLiteral("--informat"),
                              QStringLiteral("abook"), QStringLiteral("--infile"), book,
                              QStringLiteral("--outformat"), QStringLiteral("vcard"),
                              QStringLiteral("--outfile"), vcf});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("abook failed");
            return;
        }
    }
    state.counters["MB"] = double(QFileInfo(vcf).size()) / 1e6;
}

// Peak memory while the viewer's model holds every row of the group.
void BM_ViewerShowPeakMemory(benchmark::State& state)
{
    PeakInFreshProcess(state, "--show-peak");
}

int ShowPeak(const char* path)
{
    const QFileInfo file(QString::fromLocal8Bit(path));
    const long before = StatusKb("VmRSS:");
    ViewerModel model;
    ShowRequest request;
    request.groups = {file.completeBaseName()};
    model.Show(DataPaths(file.absolutePath() + QStringLiteral("/../")), request);
    benchmark::DoNotOptimize(model.RowCount());
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:"));
    return 0;
}

int ListPeak(const char* path)
{
    const long before = StatusKb("VmRSS:");
    const QStringList names = IniFile(QString::fromLocal8Bit(path)).ReadSections();
    benchmark::DoNotOptimize(names.size());
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:"));
    return 0;
}

void AllSizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

void Largest(benchmark::internal::Benchmark* b)
{
    b->Arg(100000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadBytes)->Apply(AllSizes);
BENCHMARK(BM_ReadSplitLines)->Apply(AllSizes);
BENCHMARK(BM_Inih)->Apply(AllSizes);
BENCHMARK(BM_ReadReused)->Apply(AllSizes);
BENCHMARK(BM_ReadTenReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListGroup)->Apply(AllSizes);
BENCHMARK(BM_ViewerShowGroup)->Apply(Largest);
BENCHMARK(BM_ViewerShowTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerSort)->Apply(Largest);
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Arg(32000)->Arg(96000)->Arg(130000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AbookToVCard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BirthdayExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BirthdayFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyToTenGroups)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TenSingleSaves)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListGroupUnchanged)->Apply(AllSizes);
BENCHMARK(BM_LoadRecordChanged)->Apply(AllSizes);
BENCHMARK(BM_LoadRecordUnchanged)->Apply(AllSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterRun)->Apply(AllSizes);
BENCHMARK(BM_SaveRecord)->Apply(Largest)->Iterations(10);
BENCHMARK(BM_SaveFloor)->Apply(Largest)->Iterations(10);
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImageReaderScaled)->Unit(benchmark::kMillisecond);
// QSettings last: it leaves the heap large, which would blur the figures after it.
BENCHMARK(BM_QSettings)->Apply(Largest)->Iterations(3);
BENCHMARK(BM_ListPeakMemory)->Apply(Largest)->Iterations(1);
BENCHMARK(BM_ViewerShowPeakMemory)->Apply(Largest)->Iterations(1);

namespace
{

// Collects each figure so that the ratio table can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, double> ms;
    std::map<std::string, double> counters;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const double seconds = run.real_accumulated_time / double(run.iterations);
            ms[run.benchmark_name()] = seconds * 1e3;
            for (const auto& [name, counter] : run.counters)
                counters[run.benchmark_name() + ":" + name] = counter.value;
        }
    }
};

double Get(const std::map<std::string, double>& m, const std::string& key)
{
    const auto it = m.find(key);
    return it == m.end() ? 0.0 : it->second;
}

void Row(const char* what, double value, const char* unit, const char* ratioText, double ratio,
         const char* goal, bool met)
{
    std::printf("| %-44s | %10.3f %-3s | %-28s | %8.2f | %-12s | %-4s |\n", what, value, unit,
                ratioText, ratio, goal, met ? "met" : "MISSED");
}

void PrintTable(const RatioReporter& r)
{
    const std::string n = "/100000";
    const auto t = [&](const char* name, const std::string& arg) {
        return Get(r.ms, std::string(name) + arg);
    };
    const double read = t("BM_ReadBytes", n), list = t("BM_ListGroup", n), inih = t("BM_Inih", n),
                 qs = t("BM_QSettings", n + "/iterations:3"), filter = t("BM_FilterRun", n),
                 loadChanged = t("BM_LoadRecordChanged", n),
                 loadSame = t("BM_LoadRecordUnchanged", n),
                 save = t("BM_SaveRecord", n + "/iterations:10"),
                 floor = t("BM_SaveFloor", n + "/iterations:10"), frame = t("BM_DecodeFrame", ""),
                 full = t("BM_DecodeFull", ""), qir = t("BM_QImageReaderScaled", ""),
                 split = t("BM_ReadSplitLines", n);
    const double peak = Get(r.counters, "BM_ListPeakMemory" + n + "/iterations:1:peak_MB");
    const double mb = Get(r.counters, "BM_ListPeakMemory" + n + "/iterations:1:MB");
    std::printf("\nRatios on the 100,000-contact group (%.1f MB):\n\n", mb);
    std::printf("| %-44s | %14s | %-28s | %8s | %-12s | %-4s |\n", "figure", "value", "ratio", "x",
                "goal", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(16, '-').c_str(),
                std::string(30, '-').c_str(), std::string(10, '-').c_str(),
                std::string(14, '-').c_str(), "------");
    Row("plain read of the file (floor)", read, "ms", "", 1.0, "", true);
    Row("read + split into lines (floor)", split, "ms", "split / read", split / read, "", true);
    Row("listing a group (fresh parse)", list, "ms", "list / read", list / read, "<= 5",
        list / read <= 5);
    Row("inih parse (peer)", inih, "ms", "inih / list", inih / list, ">= 5", inih / list >= 5);
    Row("QSettings, every value (peer)", qs, "ms", "QSettings / list", qs / list, ">= 50",
        qs / list >= 50);
    Row("filter run over every record", filter, "ms", "filter / read", filter / read, "<= 6",
        filter / read <= 6);
    Row("load one record, file changed", loadChanged, "ms", "changed / list", loadChanged / list,
        "one parse", loadChanged <= list * 1.3);
    Row("load one record, file unchanged", loadSame, "ms", "", 0, "< 1 ms", loadSame < 1.0);
    Row("save one record (atomic rewrite)", save, "ms", "save / floor", save / floor, "<= 1.5",
        save / floor <= 1.5);
    Row("floor: read + write temp + fsync + rename", floor, "ms", "", 1.0, "", true);
    Row("frame decode of 4000 x 3000 JPEG", frame, "ms", "", 1.0, "", true);
    Row("full libjpeg decode (peer)", full, "ms", "full / frame", full / frame, ">= 2.5",
        full / frame >= 2.5);
    Row("QImageReader, scaled size (peer)", qir, "ms", "QImageReader / frame", qir / frame,
        ">= 1.5", qir / frame >= 1.5);
    Row("peak memory while listing", peak, "MB", "peak / file size", peak / mb, "<= 2",
        peak / mb <= 2);
    const double reused = t("BM_ReadReused", n), ten = t("BM_ReadTenReused", ""),
                 showGroup = t("BM_ViewerShowGroup", n), showTag = t("BM_ViewerShowTag", ""),
                 sort = t("BM_ViewerSort", n);
    const double showPeak =
        Get(r.counters, "BM_ViewerShowPeakMemory" + n + "/iterations:1:peak_MB");
    Row("read into a reused buffer (floor)", reused, "ms", "", 1.0, "", true);
    Row("viewer Show by group (100,000 rows)", showGroup, "ms", "show / reused read",
        showGroup / reused, "<= 3", showGroup / reused <= 3);
    Row("read of 10 x 10,000 into a reused buffer", ten, "ms", "", 1.0, "", true);
    Row("viewer Show by tag, 10 groups, built-in", showTag, "ms", "show / reused reads",
        showTag / ten, "<= 6", showTag / ten <= 6);
    Row("header sort of 100,000 rows", sort, "ms", "sort / show", sort / showGroup, "<= 1",
        sort <= showGroup);
    Row("peak memory, grid of 100,000 rows", showPeak, "MB", "peak / file size", showPeak / mb,
        "<= 2", showPeak / mb <= 2);
    const double vexport = t("BM_VCardExport", "/iterations:3"),
                 vimport = t("BM_VCardImport", "/iterations:3"),
                 abook = t("BM_AbookToVCard", "/iterations:3");
    Row("abook --convert to vCard (peer)", abook, "ms", "", 1.0, "", true);
    Row("vCard export of 100,000 records", vexport, "ms", "export / abook", vexport / abook,
        "(no goal)", true);
    Row("vCard import of 100,000 records", vimport, "ms", "import / abook", vimport / abook,
        "(no goal)", true);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list-peak") == 0)
        return ListPeak(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--show-peak") == 0)
        return ShowPeak(argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Data data;
    g_data = &data;
    const QString appDir = data.dir.path() + QLatin1Char('/');
    for (int n : kSizes)
        data.files[n] = BenchData::WriteGroup(appDir, QStringLiteral("g%1").arg(n), n);
    for (int i = 0; i < 10; ++i) {
        const QString group = QStringLiteral("t%1").arg(i);
        QFile file(appDir + QStringLiteral("MyID/") + group + QStringLiteral(".dat"));
        file.open(QIODevice::WriteOnly);
        file.write(BenchData::GroupFile(10000, 100 + quint32(i)));
        data.tenGroups << group;
    }
    {
        // A 4000 x 3000 photo-like picture: smooth light and shapes with sensor-like noise,
        // which encodes at a camera's usual size (a few bits a pixel).
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator noise(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double u = x / 4000.0, v = y / 3000.0;
                const int n = int(noise.bounded(17)) - 8;
                const int r =
                    int(128 + 90 * std::sin(6.3 * u + 2 * v) + 20 * std::sin(40 * u * v)) + n;
                const int g = int(120 + 80 * std::cos(5.1 * v - u) + 25 * std::sin(31 * u)) + n;
                const int b = int(110 + 70 * std::sin(3.7 * (u + v)) + 30 * std::cos(23 * v)) + n;
                line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
            }
        }
        QBuffer buffer(&data.jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    benchmark::Shutdown();
    return 0;
}
