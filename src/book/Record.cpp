#include "book/Record.h"

#include "core/IniData.h"

using namespace Qt::StringLiterals;

const std::vector<IniKey>& RecordKeys()
{
    static const std::vector<IniKey> keys = [] {
        std::vector<IniKey> out;
        for (const FieldEntry& f : RecordFields())
            out.emplace_back(QString(f.key));
        return out;
    }();
    return keys;
}

ContactRecord::ContactRecord()
{
    for (const FieldEntry& f : RecordFields())
        number_[Index(f.field)] = f.numberDefault;
}

ContactRecord ReadRecord(const IniSnapshot& file, const QString& section)
{
    const int index = file.IndexOf(section);
    return index < 0 ? ContactRecord() : ReadRecord(file, index);
}

ContactRecord ReadRecord(const IniSnapshot& file, int index)
{
    ContactRecord record;
    // Every key in one pass over the section's lines: exports read 100,000 records this way.
    const std::vector<IniKey>& keys = RecordKeys();
    std::vector<QString> values;
    file.ReadStrings(index, keys, values);
    for (size_t i = 0; i < keys.size(); ++i) {
        const FieldEntry& f = RecordFields()[i];
        int number = 0;
        if (f.isNumber())
            record.SetNumber(f.field,
                             IniFile::ParseInteger(values[i], number) ? number : f.numberDefault);
        else
            record.SetText(f.field, values[i]);
    }
    return record;
}

namespace
{

bool Stored(const FieldEntry& f, const ContactRecord& record)
{
    return f.isNumber() || !record.Text(f.field).isEmpty() || f.field == Field::Name;
}

} // namespace

std::vector<std::pair<QString, QString>> RecordEntries(const ContactRecord& record)
{
    std::vector<std::pair<QString, QString>> out;
    out.reserve(RecordFields().size());
    for (const FieldEntry& f : RecordFields())
        if (Stored(f, record))
            out.emplace_back(QString(f.key), f.isNumber() ? QString::number(record.Number(f.field))
                                                          : record.Text(f.field));
    return out;
}

void WriteRecord(IniFile::Batch& batch, const QString& section, const ContactRecord& record)
{
    for (const FieldEntry& f : RecordFields()) {
        if (!Stored(f, record))
            batch.DeleteKey(section, f.key);
        else if (f.isNumber())
            batch.WriteInteger(section, f.key, record.Number(f.field));
        else
            batch.WriteString(section, f.key, record.Text(f.field));
    }
}

QString RecordNameFrom(const QString& typed)
{
    // Blanks around the name are trimmed: Windows trims them from every section name it is
    // given, so a name saved with them could never be found again as typed.
    QString name = Ini::TrimBlanks(typed);
    name.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return name;
}
