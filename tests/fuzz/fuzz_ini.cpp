// Arbitrary bytes as a group file: every read operation, then a record written and read back.
// The values must come back as written (but for the file's trimming of blanks and one quote
// pair), and every other record must keep its name.
#include "store/Error.h"
#include "store/IniFile.h"
#include "store/Record.h"
#include "store/TextCodec.h"
#include "support/Dialect.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/g.dat");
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
    for (const QString& name : names.mid(0, 64)) {
        Check(before.SectionExists(name), "a listed section exists");
        ReadRecord(before, name);
    }

    // A record named and filled from the input itself.
    const QString text = TextCodec::Decode(bytes.left(200))
                             .replace(QLatin1Char('\r'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString record = RecordNameFrom(text.left(16));
    if (record.isEmpty())
        record = QStringLiteral("Fuzz");
    ContactRecord written;
    int offset = 0;
    for (const FieldInfo& f : RecordFields()) {
        if (f.isNumber) {
            written.SetNumber(f.field, offset * 7919 - 3);
        } else {
            written.SetText(f.field,
                            text.mid(offset % qMax<qsizetype>(1, text.size()), 1 + offset % 23));
        }
        ++offset;
    }
    if (written.Text(Field::Name).isEmpty())
        written.SetText(Field::Name, QStringLiteral("x"));
    try {
        IniFile::Batch batch(ini);
        WriteRecord(batch, record, written);
        batch.Commit();
    } catch (const RolvikError&) {
        return 0; // a name the file cannot hold is refused before anything is written
    }
    IniFile::DropCache();
    const IniSnapshot after = ini.Snapshot();
    const ContactRecord back = ReadRecord(after, record);
    for (const FieldInfo& f : RecordFields()) {
        if (f.isNumber)
            Check(back.Number(f.field) == written.Number(f.field), "a number reads back");
        else
            Check(back.Text(f.field) == ReadBackAs(written.Text(f.field)), "a text reads back");
    }
    QStringList expectedNames = names;
    bool existed = false;
    for (const QString& n : names)
        existed = existed || n.compare(record, Qt::CaseInsensitive) == 0 ||
                  n.toCaseFolded() == record.toCaseFolded();
    const QStringList afterNames = after.ReadSections();
    Check(afterNames.size() == names.size() + (existed ? 0 : 1), "no record lost or added twice");
    for (const QString& n : names)
        if (n.toCaseFolded() != record.toCaseFolded())
            Check(after.ReadString(n, QStringLiteral("Name"), QStringLiteral("\x01")) ==
                      before.ReadString(n, QStringLiteral("Name"), QStringLiteral("\x01")),
                  "other records keep their values");
    return 0;
}
