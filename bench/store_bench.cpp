// Speed and memory of the store on large contact books, each figure beside its floor and its
// peers, measured in the same run. `scripts/bench` runs it and prints the ratio table.
#include "DataGenerator.h"

#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "app/RolvikFrm.h"
#include "app/Settings.h"
#include "platform/Registry.h"
#include "rules/SupportLinks.h"

#include "book/History.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "core/SaveFile.h"
#include "dialogs/CsvExport.h"
#include "dialogs/ImportReportDialog.h"
#include "interchange/Birthdays.h"
#include "interchange/Interchange.h"
#include "interchange/ListWriters.h"
#include "photo/PhotoDecoder.h"
#include "rules/CategoryFilter.h"
#include "rules/ViewerModel.h"
#include "search/Duplicates.h"
#include "support/Fakes.h"
#include "viewer/ViewerPage.h"
#include "widgets/BackgroundWork.h"

#include <QApplication>
#include <QDateTime>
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
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>

#include <benchmark/benchmark.h>
#include <ini.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <jpeglib.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

// main writes one group for each of these sizes (g1000, g10000, g100000) and AllSizes passes them
// on as benchmark arguments. Rows spells the same numbers out in the run names it looks up, so a
// size changed here has to be changed there too.
const int kSizes[] = {1000, 10000, 100000};

// The input files and bytes that the benchmarks share. main fills one of these before the run and
// keeps it until the end; the two temporary folders are deleted with it, and with them whatever
// the benchmarks wrote there.
struct Data {
    QTemporaryDir dir;
    // Path of each group file by its number of contacts.
    std::map<int, QString> files;
    QStringList tenGroups; // ten groups of 10,000 for the tag search
    // The encoded photo, held in memory so that the decoding benchmarks time no disk access.
    QByteArray jpeg;
    QTemporaryDir startDir; // the program beside a data folder with the 100,000 group alone
};
// Null until main has parsed the command line and made its Data. The child modes such as
// --list-peak return before that, so nothing they call may use FileOf or BenchPaths.
Data* g_data = nullptr;

const QString& FileOf(int contacts)
{
    // at() throws for a size that main did not write, where operator[] would add an empty path and
    // the benchmark would time a missing file.
    return g_data->files.at(contacts);
}

// Reads a whole file with plain system calls into a newly allocated array. Allocating and first
// touching that memory is part of what BM_ReadBytes measures; ReadInto is the variant without it.
QByteArray ReadFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes;
    // Seeking to the end returns the size; the second seek puts the position back to the start for
    // the reads below.
    off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    bytes.resize(size);
    qsizetype got = 0;
    // One read may deliver less than was asked for, so the loop goes on from `got` until the size
    // is reached, or stops early at an error or the end of the file.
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
    // The buffer grows but does not shrink: after a larger file it stays longer than the present
    // one. Its size is therefore no measure of the file, and the callers here use it as scratch
    // space alone.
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

// Records the group file's size in millions of bytes. Rows takes the counter of BM_ListPeakMemory
// as the divisor of its "peak / file size" ratios, and main prints the same figure above the
// table.
void SetBytes(benchmark::State& state, int contacts)
{
    state.counters["MB"] = double(QFileInfo(FileOf(contacts)).size()) / 1e6;
}

// What another program's save does to a file, as far as the parse cache can tell: a new
// modification time. The next read parses the file again (into the old parse's memory, as the
// program does when the file changed on disk).
void Touch(const QString& path)
{
    struct stat st {
    };
    const QByteArray native = QFile::encodeName(path);
    ::stat(native.constData(), &st);
    // One second is added to the file's own time instead of taking the present time, so that two
    // calls in quick succession still give two different times. The access time is passed back
    // unchanged.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ::utimensat(AT_FDCWD, native.constData(), times, 0);
}

// --- floors ---------------------------------------------------------------------------------

void BM_ReadBytes(benchmark::State& state)
{
    // DoNotOptimize keeps the compiler from dropping a read whose bytes nobody looks at.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFile(FileOf(int(state.range(0)))));
    SetBytes(state, int(state.range(0)));
}

// What a reader pays at the least when it has to find every line: one memchr pass and one view per
// line. The views point into `bytes`, so both live for the same iteration, and each view keeps the
// CR that stands before the LF.
void BM_ReadSplitLines(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray bytes = ReadFile(FileOf(int(state.range(0))));
        std::vector<std::string_view> lines;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            // A last line without a line feed ends at the end of the data; p then passes `end` and
            // the loop stops.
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
    // inih takes a non-zero result as success; zero would mark the line as an error.
    return 1;
}

// inih opens, reads and splits the file itself, and the handler adds next to nothing. The figure
// is thus the cost of its parser with nothing kept, which Rows compares with visiting and decoding
// every value.
void BM_Inih(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(FileOf(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini_parse(path.constData(), NoHandler, nullptr));
}

// Walks every section and key through the public interface and adds up the text lengths, so that
// each value really is fetched and converted to a string.
void BM_QSettings(benchmark::State& state)
{
    for (auto _ : state) {
        QSettings settings(FileOf(int(state.range(0))), QSettings::IniFormat);
        qsizetype values = 0;
        for (const QString& group : settings.childGroups()) {
            // beginGroup and endGroup have to pair up. Without the endGroup the next section name
            // would be looked up inside this one.
            settings.beginGroup(group);
            for (const QString& key : settings.childKeys())
                values += settings.value(key).toString().size();
            settings.endGroup();
        }
        benchmark::DoNotOptimize(values);
    }
}

// The buffer lives outside the loop, so the memory is allocated in the first iteration and reused
// afterwards. Rows uses the 100,000 figure as the divisor of its "reused read" ratios.
void BM_ReadReused(benchmark::State& state)
{
    QByteArray buffer;
    for (auto _ : state)
        ReadInto(FileOf(int(state.range(0))), buffer);
}

// The same floor for ten files of 10,000 contacts each, set against the viewer's search by tag.
// One buffer serves all ten.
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
    // The slash at the end belongs to the folder: the other DataPaths in this program are also
    // made from a path that ends in one.
    return DataPaths(g_data->dir.path() + QLatin1Char('/'));
}

// The viewer's Show through its model, as the page runs it (without a view to paint).
void BM_ViewerShowGroup(benchmark::State& state)
{
    // One model serves all iterations, so each Show after the first replaces the rows of the one
    // before.
    ViewerModel model;
    ShowRequest request;
    request.groups = {QStringLiteral("g%1").arg(state.range(0))};
    for (auto _ : state) {
        // The file named here has to be the one in `request`. They agree because the benchmark is
        // registered with Largest, whose single argument is 100000.
        Touch(FileOf(100000)); // the file changed since the last Show: a full parse
        model.Show(BenchPaths(), request);
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["rows"] = model.RowCount();
}

// Searches ten files for one of the tags the generator hands out. The files are touched in each
// iteration, inside the timing, so that each of them has to be parsed again.
void BM_ViewerShowTag(benchmark::State& state)
{
    ViewerModel model;
    ShowRequest request;
    request.tagMode = true;
    request.groups = g_data->tenGroups;
    request.tagText = QStringLiteral("friend");
    for (auto _ : state) {
        for (const QString& group : g_data->tenGroups)
            Touch(BenchPaths().GroupFile(group));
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
    // Filled once before the timing starts, so that the loop measures sorting alone.
    model.Show(BenchPaths(), request);
    bool ascending = true;
    for (auto _ : state) {
        // The direction flips each time; otherwise every sort after the first would be given rows
        // that are already in the order it asks for.
        model.SortBy(3, ascending);
        ascending = !ascending;
    }
}

// Listing a group as the page lists it (sorted), after the file changed on disk.
void BM_ListGroup(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    // A first read before the timing, so that the first measured iteration also finds an older
    // parse to replace, like the ones after it.
    IniFile(path).ReadSections();
    for (auto _ : state) {
        Touch(path);
        const QStringList names = IniFile(path).Snapshot().ReadSectionsSorted();
        benchmark::DoNotOptimize(names.size());
    }
}

// What listing starts with: the file read and every header indexed, after it changed on disk.
void BM_IndexGroup(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    IniFile(path).ReadSections();
    for (auto _ : state) {
        Touch(path);
        // Asking for the number of sections needs the index but no names as text. Decoding and
        // sorting them is the extra work that BM_ListGroup shows on top of this.
        benchmark::DoNotOptimize(IniFile(path).Snapshot().SectionCount());
    }
}

// The names in file order, as the store lists them (each once), after the file changed.
void BM_ListGroupUnsorted(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    IniFile(path).ReadSections();
    for (auto _ : state) {
        Touch(path);
        // Goes through IniFile::ReadSections and not through the sorted list of a snapshot, so the
        // difference to BM_ListGroup shows what the sorted listing adds.
        benchmark::DoNotOptimize(IniFile(path).ReadSections().size());
    }
}

// The same on a first read, into fresh memory (as at start).
void BM_ListGroupFirst(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    for (auto _ : state) {
        // Dropping the cache inside the loop makes each iteration a first read; the time of
        // dropping it counts as well.
        IniFile::DropCache();
        const QStringList names = IniFile(path).Snapshot().ReadSectionsSorted();
        benchmark::DoNotOptimize(names.size());
    }
}

// No Touch in the loop: the file keeps the time it had at the first read, so the parse made there
// still serves and the figure shows what listing costs without a new one.
void BM_ListGroupUnchanged(benchmark::State& state)
{
    IniFile(FileOf(int(state.range(0)))).ReadSections();
    for (auto _ : state) {
        const QStringList names =
            IniFile(FileOf(int(state.range(0)))).Snapshot().ReadSectionsSorted();
        benchmark::DoNotOptimize(names.size());
    }
}

// Every key and value of every record after the file changed, handed over as the file's bytes
// (as inih hands its values over): read, index, and visit each entry by the dialect's rules.
void BM_ReadEveryValue(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    // Declared outside the loop so that the counter after it can use the last iteration's total,
    // and set to zero in each iteration so that it covers one pass and not the sum of them all.
    qsizetype bytes = 0;
    for (auto _ : state) {
        Touch(path);
        const IniSnapshot file = IniFile(path).Snapshot();
        bytes = 0;
        // Sections that IsListed refuses are passed over, so the total covers listed records and
        // not every header in the index.
        for (int i = 0; i < file.SectionCount(); ++i)
            if (file.IsListed(i))
                file.ForEachEntry(
                    i, [&bytes](QByteArrayView, QByteArrayView value) { bytes += value.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["value_MB"] = double(bytes) / 1e6;
}

// The same with every key and value decoded into text.
void BM_ReadEveryValueDecoded(benchmark::State& state)
{
    // The same walk as BM_ReadEveryValue, but ReadEntries returns the pairs as text. The gap
    // between the two figures is what decoding and the lists cost.
    const QString path = FileOf(int(state.range(0)));
    for (auto _ : state) {
        Touch(path);
        const IniSnapshot file = IniFile(path).Snapshot();
        qsizetype chars = 0;
        for (int i = 0; i < file.SectionCount(); ++i)
            if (file.IsListed(i))
                for (const auto& [key, value] : file.ReadEntries(i))
                    chars += value.size();
        benchmark::DoNotOptimize(chars);
    }
}

// The reads of loading a record into the editor, through one fresh IniFile.
void LoadRecord(int contacts)
{
    // Both reads below go to one snapshot, so a changed file is parsed once per load however many
    // keys are fetched.
    const IniSnapshot file = IniFile(FileOf(contacts)).Snapshot();
    // A record from the middle of the file: for 100,000 contacts it is number 50,000, "Ann Diaz
    // 50000".
    const QString name = BenchData::RecordName(contacts / 2);
    if (!file.ReadString(name, QStringLiteral("Name"), QString()).isEmpty())
        benchmark::DoNotOptimize(ReadRecord(file, name));
}

// The call before the loop fills the cache. Each iteration then touches the file and loads again,
// which makes one parse plus the lookup of one record.
void BM_LoadRecordChanged(benchmark::State& state)
{
    LoadRecord(int(state.range(0)));
    for (auto _ : state) {
        Touch(FileOf(int(state.range(0))));
        LoadRecord(int(state.range(0)));
    }
}

// With the file left alone, the cached parse serves each load. Rows expects this to stay under a
// millisecond, so a parse that slips into this path shows up at once.
void BM_LoadRecordUnchanged(benchmark::State& state)
{
    LoadRecord(int(state.range(0)));
    for (auto _ : state)
        LoadRecord(int(state.range(0)));
}

void BM_FilterRun(benchmark::State& state)
{
    const FilterChoice choice{15, QStringLiteral("chess"), -1}; // "Hobby (R)" contains "chess"
    // Number of matches in the last run, reported as a counter so that a filter that matches
    // nothing is visible beside its time.
    qsizetype kept = 0;
    for (auto _ : state) {
        Touch(FileOf(int(state.range(0))));
        const IniSnapshot file = IniFile(FileOf(int(state.range(0)))).Snapshot();
        kept = FilterRecords(file, choice).size();
    }
    state.counters["kept"] = double(kept);
}

// The main window on the bench's data folder with the record shown, as a user has it before
// saving: the scripted fakes stand in for the desktop.
struct Window {
    // Declared before `frm` because the form is given what fake.Get() returns. Members are
    // destroyed in reverse order, so the form goes first and the fakes outlast it.
    FakePlatform fake;
    std::unique_ptr<TRolvikFrm> frm;
    explicit Window(const QString& appDir)
    {
        // The value is in the fake registry before the form is constructed; main writes the same
        // key for the start-up benchmark to keep the donation prompt off.
        fake.registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
        frm = std::make_unique<TRolvikFrm>(appDir, appDir + QStringLiteral("rolvik"), fake.Get());
    }
    // Opens the record through the same manager page that the Add button belongs to, so that a
    // later Save works on it.
    void Show(const QString& group, const QString& record) const
    {
        frm->Manager()->ShowRecord(group, record);
    }
    // Changes the phone number and clicks Add, which saves over the record shown.
    void Save(int n) const
    {
        // The widgets are found by object name, so renaming PN or Add in the form breaks this
        // helper. A new n gives a new number, which makes each save a real change.
        frm->findChild<QLineEdit*>(QStringLiteral("PN"))->setText(QStringLiteral("+47 %1").arg(n));
        frm->findChild<QAbstractButton*>(QStringLiteral("Add"))->click();
    }
};

// Saving one record through the page: the write, the list updated, the record shown again.
void BM_SaveRecord(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    // Built once, before the timing: opening the window and listing the group are no part of the
    // figure.
    const Window window(g_data->dir.path() + QLatin1Char('/'));
    window.Show(QStringLiteral("g%1").arg(contacts), BenchData::RecordName(contacts / 2));
    // A group that did not load would make the saves look fast. With the error set here, the loop
    // below does not run.
    if (window.frm->Manager()->IDList()->Count() != contacts)
        state.SkipWithError("the group is not listed");
    int n = 0;
    for (auto _ : state)
        window.Save(++n);
    // A message box would mean that the page asked or complained instead of simply saving, so the
    // time would not be that of a save.
    if (!window.fake.dialogs.shown.empty())
        state.SkipWithError("the save showed a message");
}

// The same save with the history turned off: what keeping the history costs a save.
void BM_SaveRecordWithoutHistory(benchmark::State& state)
{
    // The limits are shared by the whole program. They are set back to their defaults after the
    // run, or the benchmarks that follow would save without a history too.
    History::SetLimits({false});
    BM_SaveRecord(state);
    History::SetLimits({});
}

// A thousand saves of one record after another in a group of 1,000 (a phone changed each time),
// as a user makes them over weeks: how large the history grows, and what a save costs then.
void BM_HistoryOfThousandSaves(benchmark::State& state)
{
    // The history size is read in the loop, while the temporary book still exists, and kept here
    // for the counters after it.
    qint64 bytes = 0;
    for (auto _ : state) {
        // Writing the book and reading all its records is preparation; the clock runs again when
        // the saves begin.
        state.PauseTiming();
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        BenchData::WriteGroup(appDir, QStringLiteral("book"), 1000);
        const DataPaths paths(appDir);
        const IniSnapshot book = IniFile(paths.GroupFile(QStringLiteral("book"))).Snapshot();
        // All records are read beforehand, so that the timed loop holds no loading. Each save
        // works on the entry in this list, which keeps the changed number.
        std::vector<ContactRecord> records;
        for (int i = 0; i < 1000; ++i)
            records.push_back(ReadRecord(book, BenchData::RecordName(i)));
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            // 7919 and 1000 share no factor, so the 1,000 steps visit each record once in a
            // scattered order: 0, 919, 838, 757 and so on. The largest product, 999 * 7919, fits
            // an int easily.
            const int at = (i * 7919) % 1000;
            ContactRecord& r = records[size_t(at)];
            r.SetText(Field::PN, QStringLiteral("+47 %1").arg(i));
            const QString name = BenchData::RecordName(at);
            Records::Save(paths, {QStringLiteral("book"), name, name, r, {}, {}});
        }
        // Measuring the folder is left out of the time. The clock has to run again before the
        // iteration ends.
        state.PauseTiming();
        bytes = History::SizeOnDisk(paths, QStringLiteral("book"));
        state.ResumeTiming();
    }
    state.counters["history_KB"] = double(bytes) / 1024;
    // The book gets 1,000 saves, so 512,000 bytes of history come out as 500 KB and 512 bytes a
    // save.
    state.counters["bytes_per_save"] = double(bytes) / 1000;
}

// Writes the bytes to a temporary file beside the target, flushes it and renames it into place:
// the floor of every safe write of a file.
void WriteSafely(const QByteArray& target, const QByteArray& bytes)
{
    // The temporary file stands beside the target because rename replaces a file in one step only
    // within one file system. The data is flushed before the rename, so that the new name does not
    // point to contents that are not yet on the disk.
    const QByteArray temp = target + ".floor.tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    qsizetype done = 0;
    // write may take fewer bytes than offered; `done` marks where the next call goes on.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.constData(), target.constData());
}

// A rename changes the folder, not the file, so the folder needs a flush of its own before the new
// name is sure to last. It is separate from WriteSafely so that many files written into one folder
// can share a single flush.
void SyncFolder(const QByteArray& folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
}

// The floor of any safe save: the file's bytes (in memory) to a temporary file, flushed,
// renamed over the target, the folder flushed.
void BM_SaveFloor(benchmark::State& state)
{
    const QString path = FileOf(int(state.range(0)));
    // Read once before the timing: the floor measures writing and flushing, not reading.
    const QByteArray bytes = ReadFile(path);
    // A name of its own beside the group file, so that the shared group is left as it is; the copy
    // is removed after the loop.
    const QByteArray target = QFile::encodeName(path + QStringLiteral(".floor"));
    for (auto _ : state) {
        WriteSafely(target, bytes);
        SyncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    }
    ::unlink(target.constData());
}

// Decodes from memory for the small picture frame. Rows sets the full decode and Qt's scaled
// reader against this figure.
void BM_DecodeFrame(benchmark::State& state)
{
    state.counters["jpeg_MB"] = double(g_data->jpeg.size()) / 1e6;
    for (auto _ : state)
        benchmark::DoNotOptimize(Photos::DecodeForFrame(g_data->jpeg, QStringLiteral("bench.jpg")));
}

// The same bytes decoded in full, the upper comparison for BM_DecodeFrame.
void BM_DecodeFull(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Photos::DecodeFull(g_data->jpeg, QStringLiteral("bench.jpg")));
}

void BM_QImageReaderScaled(benchmark::State& state)
{
    for (auto _ : state) {
        // A new buffer and reader for each pass, because a reader uses up its device: a second
        // read on the same pair would start at the end of the data.
        QBuffer buffer(&g_data->jpeg);
        QImageReader reader(&buffer, "jpeg");
        // 128 x 96 has the same 4:3 shape as the 4000 x 3000 source, so the picture is not
        // distorted.
        reader.setScaledSize(QSize(128, 96));
        benchmark::DoNotOptimize(reader.read());
    }
}

// Finds one line of the kernel's status text and returns its number in kilobytes, or -1 when the
// file or the field is missing. `field` includes the colon: with "VmHWM:", a line "VmHWM: 5120 kB"
// gives 5120. VmRSS is the memory held now, VmHWM the most held so far.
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
    // The child modes used here print two numbers, the memory before the work and the peak after
    // it, both in kilobytes. A mode that prints anything else first would fail the fscanf below.
    const int contacts = int(state.range(0));
    double peakMb = 0;
    for (auto _ : state) {
        // The command goes through a shell, so the program and the file are put in single quotes
        // to keep blanks in their paths from splitting them.
        const QByteArray command = "'" +
                                   QFile::encodeName(QCoreApplication::applicationFilePath()) +
                                   "' " + flag + " '" + QFile::encodeName(FileOf(contacts)) + "'";
        FILE* child = ::popen(command.constData(), "r");
        long before = 0, peak = 0;
        if (!child || std::fscanf(child, "%ld %ld", &before, &peak) != 2)
            state.SkipWithError("the measuring process did not report");
        // pclose also waits for the child, so it has ended before the next step.
        if (child)
            ::pclose(child);
        // Kilobytes to megabytes: 20,480 before and 81,920 at the peak give 60.
        peakMb = double(peak - before) / 1024.0;
    }
    state.counters["peak_MB"] = peakMb;
    SetBytes(state, contacts);
}

// A line that a child of this program printed.
long ChildFigure(const QByteArray& arguments)
{
    // Quotes the program's own path but passes `arguments` on as they are, so a caller has to
    // quote any path in them. Returns -1 when the child cannot be started or prints no number.
    const QByteArray command =
        "'" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "' " + arguments;
    FILE* child = ::popen(command.constData(), "r");
    long figure = -1;
    if (!child || std::fscanf(child, "%ld", &figure) != 1)
        figure = -1;
    if (child)
        ::pclose(child);
    return figure;
}

// Peak memory while saving one record of the 100,000-record group through the page, above the
// program's memory with an empty book.
void BM_SavePeakMemory(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    double peakMb = 0;
    for (auto _ : state) {
        // The baseline is what an idle window on an empty book holds, while the second child
        // reports its high-water mark after a save. The difference thus includes the loaded group
        // and its list as well as the save.
        const long empty = ChildFigure("--empty-baseline");
        // The number of contacts goes along because the child works out from it which record to
        // save, half-way through the group.
        const long peak = ChildFigure("--save-peak '" + QFile::encodeName(FileOf(contacts)) + "' " +
                                      QByteArray::number(contacts));
        if (empty < 0 || peak < 0)
            state.SkipWithError("the measuring process did not report");
        peakMb = double(peak - empty) / 1024.0;
    }
    state.counters["peak_MB"] = peakMb;
    SetBytes(state, contacts);
}

// --- start-up beside abook --------------------------------------------------------------------

double Seconds()
{
    // The monotonic clock does not jump when the system time is set, so a difference of two
    // readings is a true duration.
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads from fd until `needle` has come (true) or the child stopped talking for 30 s.
bool WaitFor(int fd, const QByteArray& needle)
{
    // Everything read so far is kept and searched, so that a needle that arrives in two pieces is
    // still found.
    QByteArray seen;
    char chunk[65536];
    while (!seen.contains(needle)) {
        pollfd p{fd, POLLIN, 0};
        // The limit applies to each wait and not to the whole: a child that keeps printing can
        // take longer than 30 seconds.
        if (::poll(&p, 1, 30000) <= 0)
            return false;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // End of file or an error: the child has closed its side, so the needle can no longer
        // come.
        if (n <= 0)
            return false;
        seen.append(chunk, n);
    }
    return true;
}

// Forks a child whose standard output is the write end of a new pipe `out` (the read end is the
// caller's), where `exec` runs the program (it must not return); the child's process id, or -1.
pid_t Spawn(int out[2], const std::function<void()>& exec)
{
    if (::pipe(out) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        exec();
        ::_exit(127);
    }
    ::close(out[1]);
    return pid;
}

// Starts the program in that folder headless, with the settings folder beside it, to report its
// first idle moment on `out` and end there; its process id, or -1.
pid_t StartReportingIdle(const QString& dir, int out[2])
{
    const QByteArray program = QFile::encodeName(dir + QStringLiteral("/rolvik"));
    const QByteArray config = QFile::encodeName(dir + QStringLiteral("/config"));
    return Spawn(out, [&] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
        ::setenv("ROLVIK_REPORT_IDLE", "1", 1);
        ::execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
    });
}

// Rolvik from exec to its first idle moment (everything shown and laid out, the list of the
// 100,000-record group filled), with the offscreen platform and no donation prompt.
void BM_StartToIdle(benchmark::State& state)
{
    // One start before the timed ones (as abook has): the program and its group were just
    // copied, and the first exec of them is not what a warm start costs.
    bool warm = false;
    for (auto _ : state) {
        do {
            int out[2];
            const double start = Seconds();
            const pid_t pid = StartReportingIdle(g_data->startDir.path(), out);
            if (pid < 0) {
                state.SkipWithError("no pipe");
                return;
            }
            const bool idle = WaitFor(out[0], "idle");
            state.SetIterationTime(Seconds() - start);
            ::close(out[0]);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            if (!idle) {
                state.SkipWithError("the program did not report its first idle moment");
                return;
            }
        } while (!std::exchange(warm, true));
    }
}

// The 100,000 contacts in abook's file format (the fields it has), written once.
QString AbookBook()
{
    const QString book = g_data->dir.path() + QStringLiteral("/g100000.abook");
    // The file serves as the mark that the work is done, so the three abook benchmarks share one
    // conversion.
    if (QFileInfo::exists(book))
        return book;
    const IniSnapshot file = IniFile(FileOf(100000)).Snapshot();
    // The [format] block comes first, then one section per contact, numbered from 0.
    QByteArray text = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n";
    int i = 0;
    for (const QString& section : file.ReadSections()) {
        const ContactRecord r = ReadRecord(file, section);
        text += "\n[" + QByteArray::number(i++) + "]\nname=" + r.Text(Field::Name).toUtf8();
        // Pairs abook's key with the field that fills it. Fields not named here have no place in
        // the output.
        const std::pair<const char*, Field> keys[] = {
            {"email", Field::Mail}, {"address", Field::Address}, {"phone", Field::PN},
            {"mobile", Field::HPN}, {"fax", Field::Fax},         {"nick", Field::NName},
            {"url", Field::Web}};
        // An empty field gets no line at all.
        for (const auto& [key, field] : keys)
            if (!r.Text(field).isEmpty())
                text += '\n' + QByteArray(key) + '=' + r.Text(field).toUtf8();
        text += '\n';
    }
    // `out` closes, and so flushes, when the function returns, so the caller finds the whole file.
    QFile out(book);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return book;
}

// abook's program file, or empty (the benchmark skipped) where it is not installed.
QByteArray Abook(benchmark::State& state)
{
    const QByteArray abook =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("abook")));
    if (abook.isEmpty())
        state.SkipWithError("abook is not installed");
    return abook;
}

// abook (Debian's ncurses address book) from exec to its first screen, under a pseudo-terminal
// of 80 x 24: the moment the first contact's name has been drawn.
void BM_AbookFirstScreen(benchmark::State& state)
{
    const QByteArray abook = Abook(state);
    if (abook.isEmpty())
        return;
    const QByteArray book = QFile::encodeName(AbookBook());
    const QByteArray home = QFile::encodeName(g_data->dir.path());
    const QByteArray first = IniFile(FileOf(100000))
                                 .ReadString(BenchData::RecordName(0), QStringLiteral("Name"), {})
                                 .toUtf8();
    bool warm = false; // one start before the timed ones, as Rolvik has
    for (auto _ : state) {
        do {
            winsize size{24, 80, 0, 0};
            int master = -1;
            const double start = Seconds();
            const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
            if (pid == 0) {
                ::setenv("TERM", "xterm", 1);
                ::setenv("HOME", home.constData(), 1);
                ::execl(abook.constData(), abook.constData(), "--datafile", book.constData(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid < 0) {
                state.SkipWithError("no pseudo-terminal");
                return;
            }
            const bool drawn = WaitFor(master, first);
            state.SetIterationTime(Seconds() - start);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(master);
            if (!drawn) {
                state.SkipWithError("abook did not draw its first screen");
                return;
            }
        } while (!std::exchange(warm, true));
    }
}

// A mail program's address lookup: `rolvik --query` from exec to exit, over the 100,000
// contacts beside the program, every line read; and abook's --mutt-query on the same contacts.
// The first run (untimed) stores the search's index, once the group file is old enough to be
// trusted by it.
QByteArray QueryText()
{
    return IniFile(FileOf(100000))
        .ReadString(BenchData::RecordName(0), QStringLiteral("Name"), {})
        .section(QLatin1Char(' '), 0, 1)
        .toUtf8();
}

// Runs the program to its end with its standard output read; the lines it wrote.
int RunToEnd(const std::vector<const char*>& argv, const char* home)
{
    int out[2];
    const pid_t pid = Spawn(out, [&] {
        if (home)
            ::setenv("HOME", home, 1);
        std::vector<char*> args;
        for (const char* a : argv)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
    });
    if (pid < 0)
        return -1;
    int lines = 0;
    char chunk[65536];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        lines += int(std::count(chunk, chunk + n, '\n'));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? lines : -1;
}

void BM_QueryColdStart(benchmark::State& state)
{
    const QString dir = g_data->startDir.path();
    const QByteArray program = QFile::encodeName(dir + QStringLiteral("/rolvik"));
    const QByteArray text = QueryText();
    const std::vector<const char*> argv{program.constData(), "--query", text.constData()};
    const QFileInfo group(dir + QStringLiteral("/MyID/Friends.dat"));
    const qint64 settled = std::max(group.lastModified().toMSecsSinceEpoch(),
                                    group.metadataChangeTime().toMSecsSinceEpoch()) +
                           3100;
    if (const qint64 wait = settled - QDateTime::currentMSecsSinceEpoch(); wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    if (RunToEnd(argv, nullptr) < 0 || !QFileInfo::exists(dir + QStringLiteral("/Search"))) {
        state.SkipWithError("the query did not store its index");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        const double start = Seconds();
        lines = RunToEnd(argv, nullptr);
        state.SetIterationTime(Seconds() - start);
        if (lines <= 1) {
            state.SkipWithError("the query found nothing");
            return;
        }
    }
    state.counters["lines"] = lines;
}

void BM_AbookMuttQuery(benchmark::State& state)
{
    const QByteArray abook = Abook(state);
    if (abook.isEmpty())
        return;
    const QByteArray book = QFile::encodeName(AbookBook());
    const QByteArray home = QFile::encodeName(g_data->dir.path());
    const QByteArray text = QueryText();
    const std::vector<const char*> argv{abook.constData(), "--datafile", book.constData(),
                                        "--mutt-query", text.constData()};
    int lines = 0;
    for (auto _ : state) {
        const double start = Seconds();
        lines = RunToEnd(argv, home.constData());
        state.SetIterationTime(Seconds() - start);
        if (lines < 0) {
            state.SkipWithError("abook failed");
            return;
        }
    }
    state.counters["lines"] = lines;
}

// abook converting the same contacts from its own file format (written from the group before
// the timing starts) to `format`: it parses every field and writes the output.
void AbookConvert(benchmark::State& state, const char* format, const char* extension)
{
    // A machine without abook gets a note in the results instead of a figure, and the other
    // benchmarks go on.
    const QString abook = QStandardPaths::findExecutable(QStringLiteral("abook"));
    if (abook.isEmpty()) {
        state.SkipWithError("abook is not installed");
        return;
    }
    const QString book = AbookBook();
    const QString out = g_data->dir.path() + QStringLiteral("/abook.") + QLatin1String(extension);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out); // abook never writes over a file
        state.ResumeTiming();
        QProcess process;
        // The child gets the whole environment of this process with HOME replaced, so that abook
        // finds no settings of the user.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), g_data->dir.path());
        process.setProcessEnvironment(env);
        process.start(abook, {QStringLiteral("--convert"), QStringLiteral("--informat"),
                              QStringLiteral("abook"), QStringLiteral("--infile"), book,
                              QStringLiteral("--outformat"), QLatin1String(format),
                              QStringLiteral("--outfile"), out});
        // Waits up to ten minutes. The result is also false when the program could not be started,
        // so one test covers a failed start, a timeout and a bad exit code.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("abook failed");
            return;
        }
    }
    // The output's size, which Rows needs to compare the vCard exports per byte.
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}

void BM_AbookToCsv(benchmark::State& state)
{
    AbookConvert(state, "csv", "csv");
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
        // Each pass starts without the output and without a cached parse. The file from the last
        // pass stays, because BM_BirthdayFloor takes its size from it.
        QFile::remove(target);
        IniFile::DropCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ExportBirthdays(FileOf(100000), target, 2026));
    }
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}

// One record for both benchmarks below, so that they differ in how the groups are written and not
// in what is written.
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
    // A single call gets all ten groups. Rows allows it 1.2 times what ten separate saves take.
    for (auto _ : state)
        Records::CopyToGroups(BenchPaths(), g_data->tenGroups, QStringLiteral("Copied"),
                              BenchRecord(), {});
}

void BM_TenSingleSaves(benchmark::State& state)
{
    // The peer of BM_CopyToTenGroups: the same record under the same name, one save for each
    // group.
    for (auto _ : state)
        for (const QString& group : g_data->tenGroups)
            Records::Save(
                BenchPaths(),
                {group, QStringLiteral("Copied"), QStringLiteral("Copied"), BenchRecord(), {}, {}});
}

// --- list files and the CSV export ---------------------------------------------------------

// A writer on the rows Show listed of the group of that size, to a file replaced atomically.
QString ListOut(ListType type, int contacts)
{
    // The extension is picked by the enum's value, so this order has to follow ListType; the
    // remainder keeps the index inside the array. The writers and their floors both get the path
    // from here, which is how a floor finds the output it copies in size.
    const char* names[] = {"html", "xml", "txt"};
    return g_data->dir.path() + QStringLiteral("/list%1.").arg(contacts) +
           QLatin1String(names[int(type) % 3]);
}

void WriteList(benchmark::State& state, ListType type)
{
    const int contacts = int(state.range(0));
    ViewerModel model;
    ShowRequest request;
    request.groups = {QStringLiteral("g%1").arg(contacts)};
    // One Show before the timing; the loop drops the cache and shows again, so reading the rows is
    // part of each measured pass, as reading the group is part of the floor.
    model.Show(BenchPaths(), request);
    const QString out = ListOut(type, contacts);
    for (auto _ : state) {
        IniFile::DropCache(); // the rows are read from a fresh parse, as after Show
        model.Show(BenchPaths(), request);
        SaveList(model, type, out);
    }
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

// The floor of an output made from a group: read the group (reused buffer) and write as many
// bytes as the output has, with the same flush and rename.
void OutputFloor(benchmark::State& state, const QString& group, const QString& output)
{
    // Filler of the same length as the real output. A missing output has size 0, so the benchmark
    // that writes it has to run before its floor; the order of registration below sees to that.
    const QByteArray bytes(QFileInfo(output).size(), 'x');
    const QString out = g_data->dir.path() + QStringLiteral("/floor.out");
    QByteArray buffer;
    for (auto _ : state) {
        ReadInto(group, buffer);
        QSaveFile file(out);
        file.open(QIODevice::WriteOnly);
        // Written in pieces of 64 KB, the last one shorter: 150,000 bytes go out as 65,536, 65,536
        // and 18,928.
        for (qsizetype pos = 0; pos < bytes.size(); pos += 1 << 16)
            file.write(bytes.constData() + pos, qMin<qsizetype>(1 << 16, bytes.size() - pos));
        file.commit();
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_HtmlFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(int(state.range(0))), ListOut(ListType::Html, int(state.range(0))));
}
void BM_XmlFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(int(state.range(0))), ListOut(ListType::Xml, int(state.range(0))));
}
void BM_TextFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(int(state.range(0))), ListOut(ListType::Text, int(state.range(0))));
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
        BackgroundWork::SetProgressDelay(1 << 30); // no progress window in a benchmark
        dialog.Button8Click();
    }
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}

// The longest the window's event loop goes without turning (a timer that fires whenever it is
// free) while the window works on 100,000 contacts through its own code paths: a group's first
// Show in the viewer, its list and vCard export, the import of that vCard into an empty group
// (with its report, and the group listed again, after it), and the ID Manager listing its group
// again after another program added a record to it.
void BM_WindowPauses(benchmark::State& state)
{
    const QString appDir = g_data->dir.path() + QStringLiteral("/pauses/");
    QDir().mkpath(appDir + QStringLiteral("MyID"));
    // The ID Manager lists the first group; the viewer shows another one, not read yet.
    for (const char* group : {"MyID/a100000.dat", "MyID/v100000.dat"}) {
        QFile::remove(appDir + QLatin1String(group));
        QFile::copy(FileOf(100000), appDir + QLatin1String(group));
    }
    const QString vcf = appDir + QStringLiteral("out.vcf");
    const auto ms = [](const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; };
    QElapsedTimer loop;
    double longest = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, ms(loop));
        loop.restart();
    });
    // The import's report is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* report = qobject_cast<ImportReportDialog*>(QApplication::activeModalWidget()))
            report->accept();
    });
    closer.start(10);
    std::map<std::string, double> pauses;
    for (auto _ : state) {
        QFile(appDir + QStringLiteral("MyID/imp.dat")).open(QIODevice::WriteOnly); // emptied
        Window window(appDir);
        QTest::qWait(1500); // the start's work done
        // Each step, and a moment after it for what follows it (the folder watched settles).
        const auto measure = [&](const char* what, const std::function<void()>& step) {
            longest = 0;
            loop.start();
            beat.start();
            step();
            QTest::qWait(1000);
            beat.stop();
            pauses[what] = std::max(pauses[what], longest);
        };
        ViewerPage& viewer = *window.frm->Viewer();
        measure("show", [&] { viewer.ShowGroup(QStringLiteral("v100000")); });
        window.fake.dialogs.saves.push_back(
            Dialogs::SaveChoice{g_data->dir.path() + QStringLiteral("/pauses.html"), 1});
        measure("list",
                [&] { viewer.findChild<QAbstractButton*>(QStringLiteral("btnSLA"))->click(); });
        window.fake.dialogs.saves.push_back(Dialogs::SaveChoice{vcf, 2});
        measure("export", [&] { window.frm->ExportViewerVCard(); });
        window.frm->Manager()->SelectGroup(QStringLiteral("imp"));
        measure("import", [&] { window.frm->Manager()->ImportVCardFiles({vcf}); });
        window.frm->Manager()->SelectGroup(QStringLiteral("a100000"));
        QTest::qWait(200);
        // Another program adds a record (on a thread of its own: its write is not the window's
        // pause): the list is sorted again, and shows it.
        std::thread elsewhere;
        measure("relist", [&] {
            elsewhere = std::thread([group = appDir + QStringLiteral("MyID/a100000.dat")] {
                QSaveFile save(group);
                save.open(QIODevice::WriteOnly);
                save.write(ReadFile(group) + "[Added Elsewhere]\r\nName=Added Elsewhere\r\n");
                save.commit();
            });
        });
        elsewhere.join();
        state.counters["relisted"] = double(window.frm->Manager()->IDList()->Names().size());
        state.counters["imported"] =
            double(IniFile(appDir + QStringLiteral("MyID/imp.dat")).ReadSections().size());
    }
    for (const auto& [what, ms] : pauses)
        state.counters[what + "_pause_ms"] = ms;
}

// Its floor: read the group and write the output's bytes atomically.
void BM_BirthdayFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(100000), g_data->dir.path() + QStringLiteral("/Birthday.dat"));
}

void BM_CsvFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(100000), g_data->dir.path() + QStringLiteral("/export.csv"));
}

// The 100,000-contact group as one vCard file through the page's path: written as it is read.
void BM_VCardExport(benchmark::State& state)
{
    const QString out = g_data->dir.path() + QStringLiteral("/g100000.vcf");
    for (auto _ : state) {
        IniFile::DropCache();
        // The cards go to this file as they are produced, and Commit follows the last of them. The
        // finished file is used again by the floor, the import benchmark and its peak-memory run.
        SaveFile file(out);
        Interchange::WriteVCardOfGroups(BenchPaths(), {QStringLiteral("g100000")},
                                        VCard::Version::V4, file);
        file.Commit();
    }
    state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
}

void BM_VCardExportFloor(benchmark::State& state)
{
    OutputFloor(state, FileOf(100000), g_data->dir.path() + QStringLiteral("/g100000.vcf"));
}

// The 100,000-contact group as a vCard file (the export benchmark writes it; written here when
// that did not run).
QString VCardOf100k()
{
    // The path has to match the one BM_VCardExport writes, and also the one that VCardImportPeak
    // works out in the child from the group file's path.
    const QString in = g_data->dir.path() + QStringLiteral("/g100000.vcf");
    if (!QFileInfo::exists(in))
        SaveWholeFile(in, Interchange::VCardOfGroups(BenchPaths(), {QStringLiteral("g100000")}));
    return in;
}

// That file read into an empty group: parse, map, one atomic write of the group file.
void BM_VCardImport(benchmark::State& state)
{
    const QString in = VCardOf100k();
    const QString group = QStringLiteral("imported");
    for (auto _ : state) {
        state.PauseTiming();
        // Without removing the group, the second pass would import into the contacts of the first.
        // The last pass leaves its group behind on purpose: BM_VCardImportFloor reads it.
        QFile::remove(BenchPaths().GroupFile(group));
        IniFile::DropCache();
        state.ResumeTiming();
        const auto report = Interchange::ImportVCard(BenchPaths(), in, group);
        benchmark::DoNotOptimize(report.cards);
    }
}

// Its floor: read the vCard file and write the group file it gave, safely.
void BM_VCardImportFloor(benchmark::State& state)
{
    const QString in = g_data->dir.path() + QStringLiteral("/g100000.vcf");
    const QString group = BenchPaths().GroupFile(QStringLiteral("imported"));
    // The group that BM_VCardImport left behind supplies the bytes to write, so that benchmark has
    // to run first.
    const QByteArray bytes = ReadFile(group);
    const QByteArray target = QFile::encodeName(group + QStringLiteral(".floor"));
    QByteArray buffer;
    for (auto _ : state) {
        ReadInto(in, buffer);
        WriteSafely(target, bytes);
        SyncFolder(QFile::encodeName(QFileInfo(group).absolutePath()));
    }
    ::unlink(target.constData());
    QFile::remove(group);
}

// A book of 100,000 contacts of which 5% stand twice: 95,000 in one group and the first 5,000 of
// them again, under names of their own, in a second (an old export beside a phone's sync).
QString DuplicateBook()
{
    const QString appDir = g_data->dir.path() + QStringLiteral("/dupes/");
    if (!QFileInfo::exists(appDir + QStringLiteral("MyID/Phone.dat"))) {
        BenchData::WriteGroup(appDir, QStringLiteral("Phone"), 95000);
        QByteArray again = BenchData::GroupFile(5000);
        again.replace("\r\n[", "\r\n[Old ");
        SaveWholeFile(appDir + QStringLiteral("MyID/Export.dat"), "[Old " + again.mid(1));
    }
    return appDir;
}

void BM_FindDuplicates(benchmark::State& state)
{
    const DataPaths paths(DuplicateBook());
    size_t found = 0;
    for (auto _ : state) {
        IniFile::DropCache();
        found = Duplicates::Find(paths, {QStringLiteral("Phone"), QStringLiteral("Export")}).size();
    }
    state.counters["candidates"] = double(found);
}

// Its floor: the same files read, and every value visited.
void BM_FindDuplicatesFloor(benchmark::State& state)
{
    const DataPaths paths(DuplicateBook());
    for (auto _ : state) {
        IniFile::DropCache();
        qsizetype bytes = 0;
        for (const QString& group : {QStringLiteral("Phone"), QStringLiteral("Export")}) {
            const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
            for (int i = 0; i < file.SectionCount(); ++i)
                file.ForEachEntry(
                    i, [&bytes](QByteArrayView, QByteArrayView value) { bytes += value.size(); });
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// A company directory of a million contacts, generated on the fly (never committed), exported
// to one vCard file and that file imported into an empty group: the round trip must give every
// card back. Only with ROLVIK_BENCH_MILLION=1 (it takes minutes and a few GB of disk).
void BM_VCardRoundTripMillion(benchmark::State& state)
{
    if (qEnvironmentVariable("ROLVIK_BENCH_MILLION") != QLatin1String("1")) {
        state.SkipWithError("set ROLVIK_BENCH_MILLION=1 to run it");
        return;
    }
    const QString appDir = g_data->dir.path() + QStringLiteral("/million/");
    const QString vcf = g_data->dir.path() + QStringLiteral("/million.vcf");
    BenchData::WriteGroup(appDir, QStringLiteral("company"), 1000000);
    const DataPaths paths(appDir);
    double exportMs = 0, importMs = 0;
    for (auto _ : state) {
        IniFile::DropCache();
        QElapsedTimer timer;
        timer.start();
        {
            SaveFile file(vcf);
            Interchange::WriteVCardOfGroups(paths, {QStringLiteral("company")}, VCard::Version::V4,
                                            file);
            file.Commit();
        }
        exportMs = double(timer.nsecsElapsed()) / 1e6;
        QFile::remove(paths.GroupFile(QStringLiteral("imported")));
        IniFile::DropCache();
        timer.restart();
        const auto report = Interchange::ImportVCard(paths, vcf, QStringLiteral("imported"));
        importMs = double(timer.nsecsElapsed()) / 1e6;
        if (report.cards != 1000000)
            state.SkipWithError("the round trip lost cards");
    }
    state.counters["export_ms"] = exportMs;
    state.counters["import_ms"] = importMs;
    state.counters["vcf_MB"] = double(QFileInfo(vcf).size()) / 1e6;
    QFile::remove(vcf);
    QDir(appDir).removeRecursively();
}

// The program on a million contacts in one group (generated on the fly, never committed): exec
// to its first idle moment (the window shown, the group listed), and from there, as it closes
// at once with the search still reading the group behind it, to the end of the process. Only
// with ROLVIK_BENCH_MILLION=1.
void BM_MillionStartAndClose(benchmark::State& state)
{
    if (qEnvironmentVariable("ROLVIK_BENCH_MILLION") != QLatin1String("1")) {
        state.SkipWithError("set ROLVIK_BENCH_MILLION=1 to run it");
        return;
    }
    const QString dir = g_data->dir.path() + QStringLiteral("/millionstart");
    BenchData::WriteGroup(dir + QLatin1Char('/'), QStringLiteral("company"), 1000000);
    QFile::copy(QStringLiteral(ROLVIK_PROGRAM), dir + QStringLiteral("/rolvik"));
    IniRegistry(dir + QStringLiteral("/config/Tandrel/registry.ini"))
        .WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    double start = 0, close = 0;
    bool warm = false; // one start untimed first: the file was just written
    for (auto _ : state) {
        for (;;) {
            int out[2];
            const double begin = Seconds();
            // It ends by itself at its first idle moment.
            const pid_t pid = StartReportingIdle(dir, out);
            if (pid < 0) {
                state.SkipWithError("no pipe");
                return;
            }
            const bool idle = WaitFor(out[0], "idle");
            const double shown = Seconds();
            ::close(out[0]);
            int status = 0;
            ::waitpid(pid, &status, 0);
            const double ended = Seconds();
            if (!idle || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("the program did not start and end cleanly");
                return;
            }
            if (!warm) {
                warm = true;
                continue;
            }
            start = std::max(start, (shown - begin) * 1000);
            close = std::max(close, (ended - shown) * 1000);
            break;
        }
    }
    state.counters["start_ms"] = start;
    state.counters["close_ms"] = close;
    QDir(dir).removeRecursively();
}

// A book of that many contacts of which 10,000 have a photo, in a data folder of its own, and
// its vCard file (written once, untimed).
QString PhotoBook(int contacts)
{
    const QString appDir = g_data->dir.path() + QStringLiteral("/photos%1/").arg(contacts);
    const QString vcf = g_data->dir.path() + QStringLiteral("/photos%1.vcf").arg(contacts);
    // The vCard file is written last, so when it exists the folder with the book and its photos is
    // complete as well.
    if (!QFileInfo::exists(vcf)) {
        // Both sizes in use end up with the same 10,000 photos: 10,000 contacts give a step of 1,
        // and 100,000 a step of 10.
        BenchData::WriteGroup(appDir, QStringLiteral("book"), contacts, 10000);
        SaveWholeFile(vcf, Interchange::VCardOfGroups(DataPaths(appDir), {QStringLiteral("book")}));
    }
    return vcf;
}

// Repeats the folder name that PhotoBook builds; the two have to stay the same.
QString PhotoBookDir(int contacts)
{
    return g_data->dir.path() + QStringLiteral("/photos%1/").arg(contacts);
}

// The book's vCard file imported into an empty group: every card and its photo.
void BM_VCardImportPhotos(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    const QString vcf = PhotoBook(contacts);
    const QString appDir = PhotoBookDir(contacts);
    for (auto _ : state) {
        // The group, its photos and the cached parse of the last pass are cleared away untimed, so
        // each import creates every file anew.
        state.PauseTiming();
        QFile::remove(appDir + QStringLiteral("MyID/imported.dat"));
        QDir(appDir + QStringLiteral("Photos/imported")).removeRecursively();
        IniFile::DropCache();
        state.ResumeTiming();
        const auto report =
            Interchange::ImportVCard(DataPaths(appDir), vcf, QStringLiteral("imported"));
        benchmark::DoNotOptimize(report.cards);
    }
    // Counts the photo files that arrived, so that an import that lost some is visible beside its
    // time.
    state.counters["photos"] =
        double(QDir(appDir + QStringLiteral("Photos/imported")).entryList(QDir::Files).size());
    state.counters["MB"] = double(QFileInfo(vcf).size()) / 1e6;
}

// Its floor: read the vCard file, write the group file and each photo file the import wrote
// (each flushed and renamed into place), the two folders flushed once.
void BM_VCardImportPhotosFloor(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    const QString vcf = PhotoBook(contacts);
    const QString appDir = PhotoBookDir(contacts);
    // What the import wrote is read into memory before the timing and serves as the floor's
    // output. The import therefore has to run first with the same number of contacts.
    const QByteArray group = ReadFile(appDir + QStringLiteral("MyID/imported.dat"));
    const QString photos = appDir + QStringLiteral("Photos/imported/");
    std::vector<QByteArray> bytes;
    for (const QString& name : QDir(photos).entryList(QDir::Files))
        bytes.push_back(ReadFile(photos + name));
    // Inside the book's own folder, so that the floor writes to the same place as the import did
    // without overwriting its files.
    const QString floor = appDir + QStringLiteral("floor/");
    QDir().mkpath(floor);
    QByteArray buffer;
    for (auto _ : state) {
        ReadInto(vcf, buffer);
        WriteSafely(QFile::encodeName(floor + QStringLiteral("group.dat")), group);
        // The photos are numbered here, since the floor needs as many files of the same sizes but
        // not their names.
        for (size_t i = 0; i < bytes.size(); ++i)
            WriteSafely(QFile::encodeName(floor + QString::number(i) + QStringLiteral(".jpg")),
                        bytes[i]);
        // One flush for each of two folders after all the files, as against one for each file.
        SyncFolder(QFile::encodeName(floor));
        SyncFolder(QFile::encodeName(photos));
    }
    QDir(floor).removeRecursively();
    state.counters["photos"] = double(bytes.size());
}

// Peak memory of the export and of the import, each in a fresh process.
void BM_VCardExportPeakMemory(benchmark::State& state)
{
    PeakInFreshProcess(state, "--vcard-export-peak");
}

void BM_VCardImportPeakMemory(benchmark::State& state)
{
    // Makes sure that the vCard file exists before the child starts, because the child expects to
    // find it. Its size is the divisor for this figure, where the export's peak is set against the
    // group file.
    const QString in = VCardOf100k();
    PeakInFreshProcess(state, "--vcard-import-peak");
    state.counters["vcf_MB"] = double(QFileInfo(in).size()) / 1e6;
}

// The peer of the vCard export: abook converting the same contacts to vCard.
void BM_AbookToVCard(benchmark::State& state)
{
    AbookConvert(state, "vcard", "vcf");
}

// Peak memory while the viewer's model holds every row of the group.
void BM_ViewerShowPeakMemory(benchmark::State& state)
{
    PeakInFreshProcess(state, "--show-peak");
}

// Runs in a process of its own, started by PeakInFreshProcess. The path has the form
// <folder>/MyID/<group>.dat, so the file's base name is the group and the folder above it is the
// data folder.
int ShowPeak(const char* path)
{
    const QFileInfo file(QString::fromLocal8Bit(path));
    // Read before the model exists, so that the program's own size can be taken off the peak.
    const long before = StatusKb("VmRSS:");
    ViewerModel model;
    ShowRequest request;
    request.groups = {file.completeBaseName()};
    model.Show(DataPaths(file.absolutePath() + QStringLiteral("/../")), request);
    benchmark::DoNotOptimize(model.RowCount());
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:"));
    return 0;
}

// The program's memory with an empty contact book, started and idle: the baseline.
int EmptyBaseline(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QTemporaryDir dir;
    // The folder exists but holds no group, which makes the book empty.
    QDir().mkpath(dir.path() + QStringLiteral("/MyID"));
    const Window window(dir.path() + QLatin1Char('/'));
    // Lets the window finish the work it has queued while being built, so that the figure is that
    // of a program at rest.
    QCoreApplication::processEvents();
    std::printf("%ld\n", StatusKb("VmRSS:"));
    return 0;
}

// The peak of saving one record of the group through the page, measured from the moment the
// record is shown (the kernel's high-water mark is reset there).
int SavePeak(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QFileInfo file(QString::fromLocal8Bit(argv[2]));
    const Window window(file.absolutePath() + QStringLiteral("/../"));
    // The same choice of record as in BM_SaveRecord: half-way through the group.
    const int contacts = std::atoi(argv[3]);
    window.Show(file.completeBaseName(), BenchData::RecordName(contacts / 2));
    QCoreApplication::processEvents();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // mark is reset before the save begins.
    std::ofstream(std::string("/proc/self/clear_refs")) << "5";
    window.Save(1);
    std::printf("%ld\n", StatusKb("VmHWM:"));
    return 0;
}

// The export of the group of that file to a vCard file beside it.
int VCardExportPeak(const char* path)
{
    const QFileInfo file(QString::fromLocal8Bit(path));
    const long before = StatusKb("VmRSS:");
    // Written beside the MyID folder and not into it, so that it does not lie among the group
    // files.
    SaveFile out(file.absolutePath() + QStringLiteral("/../peak.vcf"));
    Interchange::WriteVCardOfGroups(DataPaths(file.absolutePath() + QStringLiteral("/../")),
                                    {file.completeBaseName()}, VCard::Version::V4, out);
    out.Commit();
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:"));
    return 0;
}

// The import of the vCard file of that group (written by the export benchmark) into a new group.
int VCardImportPeak(const char* path)
{
    const QFileInfo file(QString::fromLocal8Bit(path));
    const DataPaths paths(file.absolutePath() + QStringLiteral("/../"));
    const QString vcf = file.absolutePath() + QStringLiteral("/../") + file.completeBaseName() +
                        QStringLiteral(".vcf");
    const long before = StatusKb("VmRSS:");
    Interchange::ImportVCard(paths, vcf, QStringLiteral("peak"));
    // Taken before the imported group is removed, so that the figure covers the import alone.
    const long peak = StatusKb("VmHWM:");
    QFile::remove(paths.GroupFile(QStringLiteral("peak")));
    std::printf("%ld %ld\n", before, peak);
    return 0;
}

int ListPeak(const char* path)
{
    const long before = StatusKb("VmRSS:");
    // Reads the names in file order, without the sorting that the page adds.
    const QStringList names = IniFile(QString::fromLocal8Bit(path)).ReadSections();
    benchmark::DoNotOptimize(names.size());
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:"));
    return 0;
}

// Passed to Apply: gives a benchmark one run for each size, with times shown in milliseconds. The
// size becomes part of the run's name, as in "BM_ListGroup/1000".
void AllSizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

// For figures that matter, or are affordable, at the full size alone; the run's name still gets
// "/100000".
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
BENCHMARK(BM_ListGroupFirst)->Apply(AllSizes);
BENCHMARK(BM_IndexGroup)->Apply(AllSizes);
BENCHMARK(BM_ListGroupUnsorted)->Apply(AllSizes);
BENCHMARK(BM_ReadEveryValue)->Apply(Largest);
BENCHMARK(BM_ReadEveryValueDecoded)->Apply(Largest);
BENCHMARK(BM_ViewerShowGroup)->Apply(Largest);
BENCHMARK(BM_ViewerShowTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerSort)->Apply(Largest);
BENCHMARK(BM_WriteHtml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPauses)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VCardExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardExportFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VCardImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardImportFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardRoundTripMillion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MillionStartAndClose)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindDuplicatesFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VCardImportPhotos)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_VCardImportPhotosFloor)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AbookToVCard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AbookToCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AbookFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartToIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_QueryColdStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_AbookMuttQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BirthdayExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BirthdayFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyToTenGroups)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TenSingleSaves)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListGroupUnchanged)->Apply(AllSizes);
BENCHMARK(BM_LoadRecordChanged)->Apply(AllSizes);
BENCHMARK(BM_LoadRecordUnchanged)->Apply(AllSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterRun)->Apply(AllSizes);
BENCHMARK(BM_SaveRecord)->Apply(Largest)->Iterations(10);
BENCHMARK(BM_SaveRecordWithoutHistory)->Apply(Largest)->Iterations(10);
BENCHMARK(BM_HistoryOfThousandSaves)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveFloor)->Apply(Largest)->Iterations(10);
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImageReaderScaled)->Unit(benchmark::kMillisecond);
// QSettings last: it leaves the heap large, which would blur the figures after it.
BENCHMARK(BM_QSettings)->Apply(Largest)->Iterations(3);
BENCHMARK(BM_ListPeakMemory)->Apply(Largest)->Iterations(1);
BENCHMARK(BM_ViewerShowPeakMemory)->Apply(Largest)->Iterations(1);
BENCHMARK(BM_VCardExportPeakMemory)->Apply(Largest)->Iterations(1);
BENCHMARK(BM_VCardImportPeakMemory)->Apply(Largest)->Iterations(1);
BENCHMARK(BM_SavePeakMemory)->Apply(Largest)->Iterations(1);

namespace
{

// Collects each figure so that the ratio table can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    // Milliseconds per iteration under the run's full name, such as "BM_FilterRun/100000".
    std::map<std::string, double> ms;
    // Each counter under the run's name, a colon and its own name, such as
    // "BM_ListPeakMemory/100000/iterations:1:MB".
    std::map<std::string, double> counters;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints its usual lines; collecting the figures comes on top.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The library hands over the total for all iterations: 1.5 s over 3 iterations is 500
            // ms each. Wall-clock time is used because the work of abook happens in a child
            // process, whose processor time is not counted here.
            const double seconds = run.real_accumulated_time / double(run.iterations);
            ms[run.benchmark_name()] = seconds * 1e3;
            for (const auto& [name, counter] : run.counters)
                counters[run.benchmark_name() + ":" + name] = counter.value;
        }
    }
};

// A name that was not measured, for instance because a filter left it out, gives 0 without adding
// an entry to the map.
double Get(const std::map<std::string, double>& m, const std::string& key)
{
    const auto it = m.find(key);
    return it == m.end() ? 0.0 : it->second;
}

// One line of the ratio table; `goal` empty for figures shown without one.
struct Row {
    std::string what;
    double value;
    std::string unit;
    std::string ratioText;
    double ratio;
    std::string goal;
    bool met;
};

std::vector<Row> Rows(const RatioReporter& r)
{
    const auto t = [&](const char* name, const std::string& arg) {
        return Get(r.ms, std::string(name) + arg);
    };
    const auto c = [&](const std::string& key) { return Get(r.counters, key); };
    const std::string n = "/100000";
    std::vector<Row> rows;
    const auto add = [&rows](std::string what, double value, const char* unit,
                             std::string ratioText, double ratio, std::string goal, bool met) {
        rows.push_back(
            {std::move(what), value, unit, std::move(ratioText), ratio, std::move(goal), met});
    };
    const double reused = t("BM_ReadReused", n), list = t("BM_ListGroup", n),
                 first = t("BM_ListGroupFirst", n), inih = t("BM_Inih", n),
                 every = t("BM_ReadEveryValue", n), decoded = t("BM_ReadEveryValueDecoded", n),
                 qs = t("BM_QSettings", n + "/iterations:3"), filter = t("BM_FilterRun", n),
                 loadChanged = t("BM_LoadRecordChanged", n),
                 loadSame = t("BM_LoadRecordUnchanged", n),
                 save = t("BM_SaveRecord", n + "/iterations:10"),
                 floor = t("BM_SaveFloor", n + "/iterations:10"),
                 start = t("BM_StartToIdle", "/iterations:5/manual_time"),
                 abookStart = t("BM_AbookFirstScreen", "/iterations:5/manual_time"),
                 abookCsv = t("BM_AbookToCsv", "/iterations:3");
    const double mb = c("BM_ListPeakMemory" + n + "/iterations:1:MB");
    const double listPeak = c("BM_ListPeakMemory" + n + "/iterations:1:peak_MB");
    const double savePeak = c("BM_SavePeakMemory" + n + "/iterations:1:peak_MB");
    add("read into a reused buffer (floor)", reused, "ms", "", 1, "", true);
    const double index = t("BM_IndexGroup", n), unsorted = t("BM_ListGroupUnsorted", n);
    add("listing a group: read it and index every header, file changed", index, "ms",
        "listing / reused read", index / reused, "<= 3", index / reused <= 3);
    add("the names in file order, each once (ReadSections), file changed", unsorted, "ms",
        "names / reused read", unsorted / reused, "", true);
    add("the names decoded and sorted, as the page lists them, file changed", list, "ms",
        "sorted / reused read", list / reused, "", true);
    add("the same on a first read (fresh memory, as at start)", first, "ms", "first / reused read",
        first / reused, "", true);
    add("inih, handler that does nothing (peer: tokenises every line)", inih, "ms", "", 1, "",
        true);
    add("read every value of every record (as bytes, as inih hands them)", every, "ms",
        "inih / read every value", inih / every, ">= 3", inih / every >= 3);
    add("read every value, decoded into text", decoded, "ms", "inih / decoded", inih / decoded, "",
        true);
    add("QSettings IniFormat, every section and value (peer)", qs, "ms", "QSettings / list",
        qs / list, ">= 50", qs / list >= 50);
    add("abook --convert to CSV, same contacts (peer)", abookCsv, "ms", "abook / read every value",
        abookCsv / every, "", true);
    add("filter run over every record, file changed", filter, "ms", "filter / reused read",
        filter / reused, "<= 4", filter / reused <= 4);
    add("load one record, file changed (one parse)", loadChanged, "ms", "changed / list",
        loadChanged / list, "one parse", loadChanged <= list * 1.3);
    add("load one record, file unchanged (no parse)", loadSame, "ms", "", 1, "< 1 ms",
        loadSame < 1.0);
    add("floor: write the file to a temporary file, fsync, rename, fsync folder", floor, "ms", "",
        1, "", true);
    add("save one record through the page (list and record shown again), with its history", save,
        "ms", "save / floor", save / floor, "<= 1.3", save / floor <= 1.3);
    const double bare = t("BM_SaveRecordWithoutHistory", n + "/iterations:10");
    add("the same save with the history turned off", bare, "ms", "with history / without",
        save / bare, "", true);
    const std::string thousand = "BM_HistoryOfThousandSaves/iterations:1";
    add("history after 1,000 saves of records in a group of 1,000 (log and kept files)",
        c(thousand + ":history_KB") / 1024, "MB", "bytes per save", c(thousand + ":bytes_per_save"),
        "", true);
    add("those 1,000 saves, each with its history",
        t("BM_HistoryOfThousandSaves", "/iterations:1") / 1000, "ms", "", 1, "", true);
    add("peak memory of that save, above the empty-book program", savePeak, "MB",
        "peak / file size", savePeak / mb, "<= 1.5", savePeak / mb <= 1.5);
    add("peak memory while listing", listPeak, "MB", "peak / file size", listPeak / mb, "<= 2",
        listPeak / mb <= 2);
    add("abook, exec to first screen under a pty (peer)", abookStart, "ms", "", 1, "", true);
    add("Rolvik, exec to first idle moment, the group selected", start, "ms", "Rolvik / abook",
        start / abookStart, "<= 1", start <= abookStart);
    const double query = t("BM_QueryColdStart", "/iterations:5/manual_time"),
                 abookQuery = t("BM_AbookMuttQuery", "/iterations:5/manual_time");
    add("abook --mutt-query, exec to exit, same contacts (peer)", abookQuery, "ms", "", 1, "",
        true);
    add("rolvik --query (a mail program's lookup), exec to exit, search index stored", query, "ms",
        "Rolvik / abook", query / abookQuery, "< 100 ms", query < 100);
    for (const int size : {1000, 10000}) {
        const std::string a = "/" + std::to_string(size);
        add("listing a group of " + std::to_string(size) + ", file changed", t("BM_IndexGroup", a),
            "ms", "listing / reused read", t("BM_IndexGroup", a) / t("BM_ReadReused", a), "", true);
        add("the names of " + std::to_string(size) + ", sorted as the page lists them",
            t("BM_ListGroup", a), "ms", "sorted / reused read",
            t("BM_ListGroup", a) / t("BM_ReadReused", a), "", true);
    }
    const double frame = t("BM_DecodeFrame", ""), full = t("BM_DecodeFull", ""),
                 qir = t("BM_QImageReaderScaled", "");
    add("frame decode of 4000 x 3000 JPEG", frame, "ms", "", 1, "", true);
    add("full libjpeg decode (peer)", full, "ms", "full / frame", full / frame, ">= 2.5",
        full / frame >= 2.5);
    add("QImageReader, scaled size (peer)", qir, "ms", "QImageReader / frame", qir / frame,
        ">= 1.5", qir / frame >= 1.5);
    const double ten = t("BM_ReadTenReused", ""), showGroup = t("BM_ViewerShowGroup", n),
                 showTag = t("BM_ViewerShowTag", ""), sort = t("BM_ViewerSort", n);
    const double showPeak = c("BM_ViewerShowPeakMemory" + n + "/iterations:1:peak_MB");
    add("viewer Show by group (100,000 rows), file changed", showGroup, "ms", "show / reused read",
        showGroup / reused, "<= 3", showGroup / reused <= 3);
    add("read of 10 x 10,000 into a reused buffer (floor)", ten, "ms", "", 1, "", true);
    add("viewer Show by tag, 10 groups, built-in", showTag, "ms", "show / reused reads",
        showTag / ten, "<= 6", showTag / ten <= 6);
    add("header sort of 100,000 rows", sort, "ms", "sort / show", sort / showGroup, "<= 1",
        sort <= showGroup);
    add("peak memory, grid of 100,000 rows", showPeak, "MB", "peak / file size", showPeak / mb,
        "<= 2", showPeak / mb <= 2);
    // The exports and imports, each beside its floor in the same run.
    const auto within = [&](std::string what, double value, std::string ratioText, double floorMs,
                            double goal, const char* goalText) {
        const double ratio = value / floorMs;
        add(std::move(what), value, "ms", std::move(ratioText), ratio, goalText,
            goal <= 0 || ratio <= goal);
    };
    for (const char* size : {"/10000", "/100000"}) {
        const std::string rowsText = std::string(size) == "/10000" ? "10,000" : "100,000";
        const std::pair<const char*, const char*> lists[] = {
            {"HTML", "Html"}, {"XML", "Xml"}, {"text", "Text"}};
        for (const auto& [label, name] : lists)
            within(std::string(label) + " list of " + rowsText + " rows",
                   t((std::string("BM_Write") + name).c_str(), size), "list / read and write floor",
                   t((std::string("BM_") + name + "Floor").c_str(), size), 2, "<= 2");
    }
    for (const auto& [label, name] :
         {std::pair<const char*, const char*>{"HTML", "Html"}, {"XML", "Xml"}, {"text", "Text"}}) {
        const std::string w = std::string("BM_Write") + name;
        add(std::string(label) + " list, 100,000 rows beside 10,000", t(w.c_str(), "/100000"), "ms",
            "100k / 10k", t(w.c_str(), "/100000") / t(w.c_str(), "/10000"), "<= 11",
            t(w.c_str(), "/100000") / t(w.c_str(), "/10000") <= 11);
    }
    within("CSV export of 100,000 records through the dialog", t("BM_CsvExport", "/iterations:3"),
           "CSV / read and write floor", t("BM_CsvFloor", ""), 2, "<= 2");
    // The window's longest pause while it works on the 100,000 contacts beside it.
    const std::pair<const char*, const char*> steps[] = {
        {"show", "a group's first Show in the viewer"},
        {"list", "the viewer's HTML list"},
        {"export", "the viewer's vCard export"},
        {"import", "the vCard import into an empty group, its report, the group listed"},
        {"relist", "the ID Manager listing its group again after another program changed it"}};
    for (const auto& [key, what] : steps) {
        const double pause = c(std::string("BM_WindowPauses/iterations:1:") + key + "_pause_ms");
        add(std::string("longest pause of the window's event loop: ") + what, pause, "ms", "", 1,
            "<= 50 ms", pause <= 50);
    }
    within("birthday export of 100,000 records", t("BM_BirthdayExport", "/iterations:3"),
           "birthdays / floor", t("BM_BirthdayFloor", "/iterations:3"), 3, "<= 3");
    within("\"Add to ...\" into ten groups of 10,000", t("BM_CopyToTenGroups", "/iterations:5"),
           "copy / ten single saves", t("BM_TenSingleSaves", "/iterations:5"), 1.2, "<= 1.2");
    const double vexport = t("BM_VCardExport", "/iterations:3"),
                 vexportFloor = t("BM_VCardExportFloor", ""),
                 vimport = t("BM_VCardImport", "/iterations:3"),
                 vimportFloor = t("BM_VCardImportFloor", "/iterations:3"),
                 abookVcf = t("BM_AbookToVCard", "/iterations:3");
    const double vcfMb = c("BM_VCardExport/iterations:3:MB"),
                 abookMb = c("BM_AbookToVCard/iterations:3:MB");
    add("abook --convert to vCard (peer)", abookVcf, "ms", "", 1, "", true);
    within("vCard export of 100,000 records (streamed to the file)", vexport,
           "export / read and write floor", vexportFloor, 3, "<= 3");
    const double perByte = (vexport / vcfMb) / (abookVcf / abookMb);
    add("vCard export per byte written, beside abook's", vexport / vcfMb, "ms/MB",
        "export / abook, per byte", perByte, "<= 5", perByte <= 5);
    const double exportPeak = c("BM_VCardExportPeakMemory" + n + "/iterations:1:peak_MB");
    add("peak memory of the vCard export", exportPeak, "MB", "peak / group file", exportPeak / mb,
        "<= 1.5", exportPeak / mb <= 1.5);
    within("vCard import of 100,000 records, no photos", vimport, "import / read and write floor",
           vimportFloor, 4, "<= 4");
    add("vCard import beside abook's conversion (peer)", vimport, "ms", "import / abook",
        vimport / abookVcf, "", true);
    const double importPeak = c("BM_VCardImportPeakMemory" + n + "/iterations:1:peak_MB"),
                 importMb = c("BM_VCardImportPeakMemory" + n + "/iterations:1:vcf_MB");
    add("peak memory of the vCard import", importPeak, "MB", "peak / vCard file",
        importPeak / importMb, "<= 2", importPeak / importMb <= 2);
    {
        const double dupes = t("BM_FindDuplicates", "/iterations:3");
        add("finding duplicates among 100,000 contacts, 5% of them twice (" +
                std::to_string(int(c("BM_FindDuplicates/iterations:3:candidates"))) +
                " candidates)",
            dupes, "ms", "find / read every value",
            dupes / t("BM_FindDuplicatesFloor", "/iterations:3"), "< 1 s", dupes < 1000);
    }
    // At a million the costs grow as they do up to 100,000 (when that row ran).
    if (const double m = c("BM_VCardRoundTripMillion/iterations:1:export_ms"); m > 0) {
        const double mi = c("BM_VCardRoundTripMillion/iterations:1:import_ms");
        add("vCard export of 1,000,000 records (" +
                std::to_string(int(c("BM_VCardRoundTripMillion/iterations:1:vcf_MB"))) + " MB)",
            m, "ms", "1M / (10 x 100k)", m / (10 * vexport), "<= 1.2", m <= 12 * vexport);
        add("vCard import of that file, every card back", mi, "ms", "1M / (10 x 100k)",
            mi / (10 * vimport), "<= 1.2", mi <= 12 * vimport);
    }
    if (const double s1 = c("BM_MillionStartAndClose/iterations:3:start_ms"); s1 > 0) {
        const double closing = c("BM_MillionStartAndClose/iterations:3:close_ms");
        add("1,000,000 contacts in one group: exec to a usable window (longest of 3)", s1, "ms", "",
            1, "< 1000 ms", s1 < 1000);
        add("closing that window at once, the search still reading: until the process ends",
            closing, "ms", "", 1, "<= 500 ms", closing <= 500);
    }
    const double photos10 = t("BM_VCardImportPhotos", "/10000/iterations:1"),
                 photos100 = t("BM_VCardImportPhotos", "/100000/iterations:1");
    within("vCard import, 10,000 contacts with 10,000 photos", photos10,
           "import / read and write floor", t("BM_VCardImportPhotosFloor", "/10000/iterations:1"),
           4, "<= 4");
    within("vCard import, 100,000 contacts with 10,000 photos", photos100,
           "import / read and write floor", t("BM_VCardImportPhotosFloor", "/100000/iterations:1"),
           4, "<= 4");
    const double syncFirst = t("BM_SyncFirst", "/1000/iterations:1"),
                 syncFloor = t("BM_SyncPutFloor", "/1000/iterations:1");
    within("first sync of 1,000 contacts to a Radicale server (" +
               std::to_string(int(c("BM_SyncFirst/1000/iterations:1:requests"))) + " requests)",
           syncFirst, "sync / curl's PUTs", syncFloor, 1.3, "<= 1.3");
    within("first download of 1,000 contacts from a Xandikos server (" +
               std::to_string(int(c("BM_SyncFirstDownloadXandikos/1000/iterations:3:requests"))) +
               " requests)",
           t("BM_SyncFirstDownloadXandikos", "/1000/iterations:3"), "sync / vdirsyncer's",
           t("BM_VdirsyncerFirstDownloadXandikos", "/1000/iterations:1"), 1, "<= 1");
    add("the next sync, nothing changed (" +
            std::to_string(int(c("BM_SyncUnchanged/1000/iterations:1:requests"))) + " request)",
        t("BM_SyncUnchanged", "/1000/iterations:1"), "ms", "unchanged / first",
        t("BM_SyncUnchanged", "/1000/iterations:1") / syncFirst, "", true);

    // The search as you type, 100,000 contacts in 10 groups of 10,000.
    const auto sc = [&](const char* bench, const char* counter) {
        return c(std::string(bench) + ":" + counter);
    };
    const char* key = "BM_SearchKeystroke/iterations:5";
    const char* floorKey = "BM_SearchFloor/iterations:5";
    const char* hard = "BM_SearchHardKeys/iterations:5";
    const char* window = "BM_SearchWindow/iterations:5";
    const double keyMedian = sc(key, "median_ms"), keyLongest = sc(key, "longest_ms");
    add("search: a keystroke of a typed name, 100,000 contacts in 10 groups (median)", keyMedian,
        "ms", "search / plain scan (median)", keyMedian / sc(floorKey, "median_ms"), "", true);
    add("search: the longest keystroke of that name", keyLongest, "ms",
        "search / plain scan (longest)", keyLongest / sc(floorKey, "longest_ms"), "<= 30 ms",
        keyLongest <= 30);
    add("floor: memmem of the typed text over the same bytes, every match (median)",
        sc(floorKey, "median_ms"), "ms", "", 1, "", true);
    add("search: the longest of texts that defeat its early end (\"e\", \"@\", \"example\"...)",
        sc(hard, "longest_ms"), "ms", "", 1, "<= 30 ms", sc(hard, "longest_ms") <= 30);
    for (const auto& [arg, what] :
         {std::pair{"0", "saved here"}, {"1", "rewritten by another program"}}) {
        const double longest = sc(
            (std::string("BM_SearchAfterChange/") + arg + "/iterations:5").c_str(), "longest_ms");
        add(std::string("search: the keystroke after a group of 10,000 was ") + what + " (longest)",
            longest, "ms", "", 1, "<= 30 ms", longest <= 30);
    }
    add("search in the window: keystroke until its results are shown (longest)",
        sc(window, "longest_ms"), "ms", "", 1, "<= 30 ms", sc(window, "longest_ms") <= 30);
    add("search in the window: the longest pause of the event loop while typing",
        sc(window, "longest_pause_ms"), "ms", "", 1, "<= 16 ms",
        sc(window, "longest_pause_ms") <= 16);
    add("search: the first keystroke after start, answered from the groups read so far",
        sc(window, "first_ms"), "ms", "", 1, "<= 50 ms", sc(window, "first_ms") <= 50);
    add("search: the same keystroke answered from every group (the read in the background done)",
        sc(window, "first_whole_ms"), "ms", "", 1, "", true);
    add("search: reading every group into the index", t("BM_SearchFirstRead", "/iterations:3"),
        "ms", "", 1, "", true);
    const char* memory = "BM_SearchMemory/iterations:1";
    add("search: what the index keeps (heap in use after building it)", sc(memory, "heap_MB"), "MB",
        "index / group files", sc(memory, "heap_per_file"), "<= 1.5",
        sc(memory, "heap_per_file") <= 1.5);
    return rows;
}

// Prints a Markdown table. The last column stays empty for rows without a goal, whatever their
// `met` says.
void PrintRows(const std::vector<Row>& rows, double mb)
{
    std::printf("\nRatios on the 100,000-contact group (%.1f MB):\n\n", mb);
    std::printf("| figure | value | ratio | x | goal | |\n|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %.3f %s | %s | %.2f | %s | %s |\n", row.what.c_str(), row.value,
                    row.unit.c_str(), row.ratioText.c_str(), row.ratio, row.goal.c_str(),
                    row.goal.empty() ? ""
                    : row.met        ? "met"
                                     : "MISSED");
}

// The rows as tab-separated lines, for --merge.
void SaveRows(const std::vector<Row>& rows, double mb, const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return;
    // The first line holds the size and not a row; Merge reads it from there and begins its table
    // at the second.
    std::fprintf(f, "file_MB\t%.3f\n", mb);
    // Seven cells in a fixed order that Merge reads by number: 0 text, 1 value, 2 unit, 3 ratio
    // text, 4 ratio, 5 goal, 6 met. Nothing is escaped, so the texts must hold no tabs or line
    // breaks.
    for (const Row& row : rows)
        std::fprintf(f, "%s\t%.6f\t%s\t%s\t%.6f\t%s\t%d\n", row.what.c_str(), row.value,
                     row.unit.c_str(), row.ratioText.c_str(), row.ratio, row.goal.c_str(),
                     row.met ? 1 : 0);
    std::fclose(f);
}

// Splits each line at its tabs and keeps empty cells, because a row without a ratio or goal has
// some and the cells are known by position: "a", tab, tab, "b" gives three cells. A file that
// cannot be opened gives an empty list.
std::vector<std::vector<std::string>> ReadRows(const char* path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        // The cell after the last tab, or the whole line when it has none.
        cells.push_back(line.substr(start));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Both configurations of one scripts/bench run side by side: a goal counts as met only when it
// holds in both.
int Merge(const char* normalPath, const char* hugePath)
{
    // Returns 1 when the files are empty or differ in length, and 0 once the table is printed,
    // also when goals were missed.
    const auto normal = ReadRows(normalPath), huge = ReadRows(hugePath);
    if (normal.size() != huge.size() || normal.empty()) {
        std::fprintf(stderr, "the two runs do not have the same rows\n");
        return 1;
    }
    std::printf("\nRatios on the 100,000-contact group (%s MB), in both configurations:\n\n",
                normal[0][1].c_str());
    std::printf("| figure | normal | ratio | cheap page faults | ratio | goal | |\n"
                "|---|---|---|---|---|---|---|\n");
    for (size_t i = 1; i < normal.size(); ++i) {
        const auto& a = normal[i];
        const auto& b = huge[i];
        // Rows are paired by position and must have the same text. Any that do not, or that have
        // too few cells, are left out.
        if (a.size() < 7 || b.size() < 7 || a[0] != b[0])
            continue;
        // Decided by the first file for both columns, since paired rows describe the same figure.
        const bool hasRatio = !a[3].empty();
        const auto ratio = [&](const std::vector<std::string>& r) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", std::atof(r[4].c_str()));
            return hasRatio ? std::string(text) + " (" + r[3] + ")" : std::string();
        };
        const auto value = [](const std::vector<std::string>& r) {
            char text[64];
            std::snprintf(text, sizeof text, "%.3f %s", std::atof(r[1].c_str()), r[2].c_str());
            return std::string(text);
        };
        // Both files have to say 1. The verdict is the one stored by each run; it is not worked
        // out again from the rounded numbers.
        const bool met = a[6] == "1" && b[6] == "1";
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", a[0].c_str(), value(a).c_str(),
                    ratio(a).c_str(), value(b).c_str(), ratio(b).c_str(), a[5].c_str(),
                    a[5].empty() ? ""
                    : met        ? "met in both"
                                 : "**MISSED**");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // These modes need no window and run before any application object exists, so that their
    // starting memory is small and the peak belongs to the work measured.
    if (argc == 3 && std::strcmp(argv[1], "--list-peak") == 0)
        return ListPeak(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--show-peak") == 0)
        return ShowPeak(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--vcard-export-peak") == 0)
        return VCardExportPeak(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--vcard-import-peak") == 0)
        return VCardImportPeak(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--merge") == 0)
        return Merge(argv[2], argv[3]);
    // Set before a QApplication is made, whose constructor reads it, and inherited by the children
    // started later.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The two modes that open a window follow here, since they need the offscreen platform.
    if (argc == 2 && std::strcmp(argv[1], "--empty-baseline") == 0)
        return EmptyBaseline(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--save-peak") == 0)
        return SavePeak(argc, argv);
    // --rows-out=FILE: the ratio rows also go to FILE, for --merge.
    const char* rowsOut = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows-out=", 11) == 0) {
            rowsOut = argv[i] + 11;
            // Takes the option out of the argument list, so that the benchmark library does not
            // see an option it does not know. Only the pointers move up; rowsOut still points at
            // the text of the option.
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    QApplication app(argc, argv);
    // Lives in main until the program ends, because the benchmarks reach it through g_data.
    Data data;
    g_data = &data;
    const QString appDir = data.dir.path() + QLatin1Char('/');
    for (int n : kSizes)
        data.files[n] = BenchData::WriteGroup(appDir, QStringLiteral("g%1").arg(n), n);
    // Seeds 100 to 109 make the values differ from group to group, while the record names are the
    // same in all ten.
    for (int i = 0; i < 10; ++i) {
        const QString group = QStringLiteral("t%1").arg(i);
        QFile file(appDir + QStringLiteral("MyID/") + group + QStringLiteral(".dat"));
        file.open(QIODevice::WriteOnly);
        file.write(BenchData::GroupFile(10000, 100 + quint32(i)));
        data.tenGroups << group;
    }
    {
        // The program beside its data folder (it keeps its data beside itself), holding the
        // 100,000-contact group alone, and a settings folder that turns the donation prompt off.
        const QString start = data.startDir.path();
        QDir().mkpath(start + QStringLiteral("/MyID"));
        QFile::copy(data.files[100000], start + QStringLiteral("/MyID/Friends.dat"));
        // The copy keeps the file's permissions, so it can be executed. The path comes from the
        // build through the macro.
        QFile::copy(QStringLiteral(ROLVIK_PROGRAM), start + QStringLiteral("/rolvik"));
        // Written below the folder that BM_StartToIdle hands to the child as XDG_CONFIG_HOME.
        IniRegistry(start + QStringLiteral("/config/Tandrel/registry.ini"))
            .WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    }
    {
        // A 4000 x 3000 photo-like picture: smooth light and shapes with sensor-like noise,
        // which encodes at a camera's usual size (a few bits a pixel).
        QImage image(4000, 3000, QImage::Format_RGB32);
        // A fixed seed gives the same noise, and so the same picture, in each run.
        QRandomGenerator noise(7);
        for (int y = 0; y < image.height(); ++y) {
            // Writes whole pixels into the image's own memory; Format_RGB32 stores each as 32
            // bits, the size of a QRgb.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double u = x / 4000.0, v = y / 3000.0;
                // bounded(17) gives 0 to 16, so the noise lies between -8 and 8. One value serves
                // all three colours of a pixel, which makes it a change of brightness.
                const int n = int(noise.bounded(17)) - 8;
                const int r =
                    int(128 + 90 * std::sin(6.3 * u + 2 * v) + 20 * std::sin(40 * u * v)) + n;
                const int g = int(120 + 80 * std::cos(5.1 * v - u) + 25 * std::sin(31 * u)) + n;
                const int b = int(110 + 70 * std::sin(3.7 * (u + v)) + 30 * std::cos(23 * v)) + n;
                // The waves are sized to stay in range (red reaches at most 128 + 90 + 20 + 8 =
                // 246); the limits keep a channel valid if they are made larger.
                line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
            }
        }
        QBuffer buffer(&data.jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
    }
    // Removes the library's own options from the arguments, which is why --rows-out had to go
    // before.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Built after the run, when the reporter holds every figure that was measured.
    const std::vector<Row> rows = Rows(reporter);
    const double mb = Get(reporter.counters, "BM_ListPeakMemory/100000/iterations:1:MB");
    PrintRows(rows, mb);
    if (rowsOut)
        SaveRows(rows, mb, rowsOut);
    benchmark::Shutdown();
    return 0;
}
