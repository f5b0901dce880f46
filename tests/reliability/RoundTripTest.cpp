// Thousands of random records, with every character a single-line field can hold, saved and
// read back: each value is identical but for the file's documented trimming of blanks and
// one surrounding quote pair, and no record is lost or merged.
#include "book/Record.h"
#include "core/IniFile.h"
#include "support/Dialect.h"
#include "support/Fixtures.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace
{

QString RandomText(QRandomGenerator& rng, int maxLength)
{
    static const QString special = QStringLiteral("=;[]\"' \t#&%\\/:*?<>|{}~^`$!@,.");
    QString text;
    const int length = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i) {
        const quint32 pick = rng.bounded(10);
        char32_t c;
        if (pick < 4)
            c = U'a' + rng.bounded(26);
        else if (pick < 6)
            c = special[qsizetype(rng.bounded(quint32(special.size())))].unicode();
        else if (pick < 7)
            c = 1 + rng.bounded(31); // control characters but line breaks
        else if (pick < 9)
            c = 0xA0 + rng.bounded(0xD7FF - 0xA0); // the Basic Multilingual Plane, no surrogates
        else
            c = 0x10000 + rng.bounded(0x1F000); // beyond it
        if (c == U'\r' || c == U'\n')
            c = U' ';
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

TEST(RoundTrip, RandomRecordsReadBackAsWritten)
{
    AppFolder dir;
    IniFile ini(dir.Path(QStringLiteral("g.dat")));
    QRandomGenerator rng(20161216);
    QList<QPair<QString, ContactRecord>> saved;
    QSet<QString> folded;
    const int kRecords = 3000;
    int batches = 0;
    while (saved.size() < kRecords) {
        IniFile::Batch batch(ini);
        for (int k = 0; k < 250 && saved.size() < kRecords; ++k) {
            QString name = RecordNameFrom(RandomText(rng, 24));
            if (name.isEmpty() || folded.contains(name.toCaseFolded()))
                continue;
            folded.insert(name.toCaseFolded());
            ContactRecord record;
            for (const FieldEntry& f : RecordFields()) {
                if (f.isNumber())
                    record.SetNumber(f.field, int(rng.generate()));
                else if (f.field == Field::Name || rng.bounded(3) != 0)
                    record.SetText(f.field, RandomText(rng, 60));
            }
            WriteRecord(batch, name, record);
            saved.append({name, record});
        }
        batch.Commit();
        ++batches;
    }
    IniFile::DropCache();
    const IniSnapshot file = ini.Snapshot();
    const QStringList names = file.ReadSections();
    ASSERT_EQ(names.size(), kRecords) << "records lost or merged";
    int values = 0;
    for (int i = 0; i < kRecords; ++i) {
        const auto& [name, record] = saved[i];
        ASSERT_EQ(names[i], name) << "record " << i;
        const ContactRecord back = ReadRecord(file, name);
        for (const FieldEntry& f : RecordFields()) {
            if (f.isNumber()) {
                EXPECT_EQ(back.Number(f.field), record.Number(f.field));
            } else {
                const QString& text = record.Text(f.field);
                // An empty text is deleted; a text of blanks is written and reads back empty.
                EXPECT_EQ(back.Text(f.field), ReadBackAs(text))
                    << name.toStdString() << " / " << f.key.data();
            }
            ++values;
        }
        if (::testing::Test::HasFailure())
            return;
    }
    std::printf("[ figures  ] %d records, %d values, %d rewrites\n", kRecords, values, batches);
}

} // namespace
