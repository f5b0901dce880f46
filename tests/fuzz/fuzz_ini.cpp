// Arbitrary bytes as a group file: every read operation, then one change built from the input
// (a record written, a record replaced by another, or a record erased) in one batch. What was
// written reads back as written (but for the file's trimming of blanks and one quote pair),
// what was taken out is gone, and every key of every other record reads as before.
#include "store/Error.h"
#include "store/IniFile.h"
#include "store/Record.h"
#include "store/TextCodec.h"
#include "support/Dialect.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

bool SameName(const QString& a, const QString& b)
{
    return TextCodec::FoldCase(a) == TextCodec::FoldCase(b);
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
    const IniSnapshot before = ini.Snapshot();
    const QStringList names = before.ReadSections();
    QStringList beforeNames;
    for (int i = 0; i < before.SectionCount(); ++i) {
        if (!before.IsListed(i))
            continue;
        beforeNames << before.SectionName(i);
        before.ReadString(i, IniKey(QStringLiteral("Name")), QString());
        before.ReadInteger(i, IniKey(QStringLiteral("Gen")), 2);
    }
    Check(beforeNames == names, "listing by position and by name agree");
    for (const QString& name : names) {
        Check(before.SectionExists(name), "a listed section exists");
        Check(before.IndexOf(name) >= 0, "a listed section is found");
    }

    // The change: by the input's last byte, a write, a replace of an existing record or an
    // erase of one; the record named and filled from the input itself.
    const QList<uint> chars = Characters(bytes.left(400));
    const int op = size > 0 ? data[size - 1] % 3 : 0;
    const QString erased =
        op != 0 && !names.isEmpty() ? names[int(size % size_t(names.size()))] : QString();
    QString record = RecordNameFrom(Slice(chars, 0, 16));
    if (record.isEmpty())
        record = QStringLiteral("Fuzz");
    ContactRecord written;
    int offset = 0;
    for (const FieldInfo& f : RecordFields()) {
        if (f.isNumber)
            written.SetNumber(f.field, offset * 7919 - 3);
        else
            written.SetText(f.field, Slice(chars, offset * 5, 1 + offset % 23));
        ++offset;
    }
    if (written.Text(Field::Name).isEmpty())
        written.SetText(Field::Name, QStringLiteral("x"));
    const bool writes = op != 2 || erased.isEmpty();
    try {
        IniFile::Batch batch(ini);
        if (!erased.isEmpty())
            batch.EraseSection(erased);
        if (writes)
            WriteRecord(batch, record, written);
        batch.Commit();
    } catch (const RolvikError&) {
        return 0; // a name the file cannot hold is refused before anything is written
    }

    IniFile::DropCache();
    const IniSnapshot after = ini.Snapshot();
    const QStringList afterNames = after.ReadSections();
    if (writes) {
        const ContactRecord back = ReadRecord(after, record);
        for (const FieldInfo& f : RecordFields()) {
            if (f.isNumber)
                Check(back.Number(f.field) == written.Number(f.field), "a number reads back");
            else
                Check(back.Text(f.field) == ReadBackAs(written.Text(f.field)), "a text reads back");
        }
    }
    if (!erased.isEmpty() && !(writes && SameName(erased, record)))
        Check(!after.SectionExists(erased), "an erased record is gone");

    qsizetype expected = 0;
    for (const QString& n : names) {
        const bool touched = SameName(n, record) || (!erased.isEmpty() && SameName(n, erased));
        if (touched)
            continue;
        ++expected;
        const int was = before.IndexOf(n), is = after.IndexOf(n);
        Check(is >= 0, "another record is still there");
        for (const FieldInfo& f : RecordFields()) {
            const IniKey key{QString(f.key)};
            Check(after.ReadString(is, key, QStringLiteral("\x01")) ==
                      before.ReadString(was, key, QStringLiteral("\x01")),
                  "every key of every other record keeps its value");
        }
    }
    Check(afterNames.size() == expected + (writes ? 1 : 0), "no record lost or added twice");
    return 0;
}
