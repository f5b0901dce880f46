// Arbitrary bytes as a group file: every read operation, then a batch of up to eight changes
// built from the input's last bytes (records written over existing or new ones, records erased,
// single keys written). What was written reads back as written (but for the file's trimming of
// blanks and one quote pair), what was taken out is gone, every key of every other record reads
// as before, and the parse the save keeps in memory is exactly a fresh parse of the file. On
// some inputs nobody holds the parse the batch starts from, so the save edits it in place.
#include "book/Record.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"
#include "support/Dialect.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Memory-backed when the machine has it: the harness writes a file on every run.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                                 ? QStringLiteral("/dev/shm/rolvik-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/rolvik-fuzz-XXXXXX"));
    return dir;
}

// Text from the input, in whole characters, without what no single-line value can hold.
QList<uint> Characters(const QByteArray& bytes)
{
    QList<uint> out;
    for (const uint c : TextCodec::Decode(bytes).toUcs4())
        if (c != '\r' && c != '\n' && c != 0)
            out << c;
    return out;
}

QString Slice(const QList<uint>& chars, qsizetype from, qsizetype count)
{
    if (chars.isEmpty())
        return {};
    const QList<uint> part = chars.mid(from % chars.size(), count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
}

QByteArray Folded(const QString& name)
{
    return TextCodec::FoldCase(IniFile::TrimName(name));
}

// Every record key of a section as read, a missing key as "\x01".
QStringList Values(const IniSnapshot& file, int section)
{
    QStringList out;
    for (const FieldEntry& f : RecordFields())
        out << file.ReadString(section, IniKey(QString(f.key)), QStringLiteral("\x01"));
    return out;
}

// A record filled from the input's text, different for each seed.
ContactRecord Filled(const QList<uint>& chars, int seed)
{
    ContactRecord r;
    int offset = seed;
    for (const FieldEntry& f : RecordFields()) {
        if (f.isNumber())
            r.SetNumber(f.field, offset * 7919 - 3);
        else
            r.SetText(f.field, Slice(chars, offset * 5, 1 + offset % (23 + seed)));
        ++offset;
    }
    if (r.Text(Field::Name).isEmpty())
        r.SetText(Field::Name, QStringLiteral("x"));
    return r;
}

QStringList ValuesOf(const ContactRecord& r)
{
    QStringList out;
    for (const FieldEntry& f : RecordFields())
        out << (f.isNumber()                ? QString::number(r.Number(f.field))
                : r.Text(f.field).isEmpty() ? QStringLiteral("\x01") // empty texts are deleted
                                            : ReadBackAs(r.Text(f.field)));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Folder().path() + QStringLiteral("/g.dat");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    IniFile::DropCache();
    IniFile ini(path);
    IniSnapshot before = ini.Snapshot();
    const QStringList names = before.ReadSections();
    QStringList beforeNames;
    // What a reader sees of each record before the change, by folded name.
    QHash<QByteArray, std::optional<QStringList>> expected;
    QHash<QByteArray, QString> lookup;
    for (int i = 0; i < before.SectionCount(); ++i) {
        if (!before.IsListed(i))
            continue;
        beforeNames << before.SectionName(i);
        before.ReadInteger(i, IniKey(QStringLiteral("Gen")), 2);
        expected.insert(Folded(before.SectionName(i)), Values(before, i));
        lookup.insert(Folded(before.SectionName(i)), before.SectionName(i));
    }
    Check(beforeNames == names, "listing by position and by name agree");
    for (const QString& name : names) {
        Check(before.SectionExists(name), "a listed section exists");
        Check(before.IndexOf(name) >= 0, "a listed section is found");
    }

    // The control byte (the last) gives how many changes and whether a reader keeps holding
    // the old parse; the bytes before it give one change each.
    const uint8_t control = size > 0 ? data[size - 1] : 0;
    if (control & 0x80)
        before = IniSnapshot(); // nobody holds it: the save edits it in place
    const size_t count = std::min<size_t>(1 + (control & 7), size > 0 ? size - 1 : 0);
    const QList<uint> chars = Characters(bytes.left(400));
    auto existing = [&](uint8_t b) {
        return names.isEmpty() ? QStringLiteral("Fuzz") : names[int(b / 4) % names.size()];
    };
    QHash<QByteArray, QString> spelled; // a name as the changes spell it, for the checks
    try {
        IniFile::Batch batch(ini);
        if (count == 0) {
            WriteRecord(batch, QStringLiteral("Fuzz"), Filled(chars, 0));
            expected[Folded(QStringLiteral("Fuzz"))] = ValuesOf(Filled(chars, 0));
            spelled.insert(Folded(QStringLiteral("Fuzz")), QStringLiteral("Fuzz"));
        }
        for (size_t k = 0; k < count; ++k) {
            const uint8_t b = data[size - 2 - k];
            const int seed = int(k);
            switch (b % 4) {
            case 0:
            case 1: {
                QString record = b % 4 == 0 ? existing(b) : RecordNameFrom(Slice(chars, b, 16));
                if (record.isEmpty())
                    record = QStringLiteral("Fuzz");
                const ContactRecord written = Filled(chars, seed);
                WriteRecord(batch, record, written);
                expected[Folded(record)] = ValuesOf(written);
                spelled.insert(Folded(record), record);
                break;
            }
            case 2:
                batch.EraseSection(existing(b));
                expected[Folded(existing(b))] = std::nullopt;
                break;
            default: {
                const QString record = existing(b);
                const QString value = Slice(chars, b, b % 64);
                batch.WriteString(record, QStringLiteral("Hobby"), value);
                std::optional<QStringList>& e = expected[Folded(record)];
                if (!e) // a new section holding this key alone
                    e = QStringList(RecordFields().size(), QStringLiteral("\x01"));
                for (size_t f = 0; f < RecordFields().size(); ++f)
                    if (QLatin1String(RecordFields()[f].key) == QLatin1String("Hobby"))
                        (*e)[qsizetype(f)] = ReadBackAs(value);
                spelled.insert(Folded(record), record);
            }
            }
        }
        batch.Commit();
    } catch (const RolvikError&) {
        return 0; // a name the file cannot hold is refused before anything is written
    }
    before = IniSnapshot();

    // The parse the next operation reads from is the one the save kept.
    const IniSnapshot kept = ini.Snapshot();
    IniFile::DropCache();
    const IniSnapshot fresh = ini.Snapshot();
    const QString difference = kept.DifferenceFrom(fresh);
    if (!difference.isEmpty())
        std::fprintf(stderr, "kept parse: %s\n", qPrintable(difference));
    Check(difference.isEmpty(), "the kept parse is a fresh parse of the file");

    qsizetype live = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString name = spelled.value(it.key(), lookup.value(it.key()));
        const int at = kept.IndexOf(name);
        if (!it.value()) {
            Check(at < 0, "an erased record is gone");
            continue;
        }
        ++live;
        Check(at >= 0, "a record is there");
        Check(Values(kept, at) == *it.value(), "every key reads as written or as before");
    }
    Check(kept.ReadSections().size() == live, "no record lost or added twice");
    return 0;
}
