#pragma once

#include "book/Fields.h"
#include "core/IniFile.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <span>
#include <utility>
#include <vector>

// Every key of the catalogue, in key order.
inline constexpr std::span<const FieldEntry> RecordFields()
{
    return FieldCatalogue::kEntries;
}
// The keys of RecordFields in its order, prepared for reading every field in one pass.
const std::vector<IniKey>& RecordKeys();
inline const IniKey& KeyOf(Field f)
{
    return RecordKeys()[static_cast<size_t>(f)];
}

// One record as the editor holds it; a fresh one is the editor's blank state.
class ContactRecord
{
  public:
    ContactRecord();
    const QString& Text(Field f) const { return text_[Index(f)]; }
    int Number(Field f) const { return number_[Index(f)]; }
    void SetText(Field f, const QString& value) { text_[Index(f)] = value; }
    void SetNumber(Field f, int value) { number_[Index(f)] = value; }
    bool operator==(const ContactRecord&) const = default;

  private:
    static size_t Index(Field f) { return static_cast<size_t>(f); }
    std::array<QString, kFieldCount> text_;
    std::array<int, kFieldCount> number_{};
};

// Every key read with its default.
ContactRecord ReadRecord(const IniSnapshot& file, const QString& section);
// The same for a section by position (for reading every record of a file).
ContactRecord ReadRecord(const IniSnapshot& file, int section);

// The keys a record stores, in order: every number, and every text that is not empty (Name
// always). A new section holds exactly these.
std::vector<std::pair<QString, QString>> RecordEntries(const ContactRecord& record);

// Every key of the table written or deleted, in order; keys not in the table stay.
void WriteRecord(IniFile::Batch& batch, const QString& section, const ContactRecord& record);

// "[" becomes "(" and "]" becomes ")": a record name never breaks a section header; blanks
// around it are trimmed.
QString RecordNameFrom(const QString& typed);
