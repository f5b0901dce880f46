#pragma once

#include "store/IniFile.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <utility>
#include <vector>

// The keys of a contact record, in the order a new section lists them.
enum class Field {
    Gen,
    Name,
    NName,
    BP,
    Year,
    Month,
    Date,
    BG,
    Height,
    Weight,
    Occupation,
    Company,
    PN,
    HPN,
    Fax,
    BBPIN,
    Address,
    Mail,
    Web,
    FB,
    TWT,
    Instagram,
    Hobby,
    Ambition,
    FFood,
    FDrink,
    Tag,
};
inline constexpr int kFieldCount = 27;

struct FieldInfo {
    Field field;
    QLatin1StringView key;
    bool isNumber; // stored as an integer and always written; text is deleted when empty
    int numberDefault;
};

const std::array<FieldInfo, kFieldCount>& RecordFields();
inline const FieldInfo& Info(Field f)
{
    return RecordFields()[static_cast<size_t>(f)];
}
// The keys of RecordFields in its order, prepared for reading every field in one pass.
const std::vector<IniKey>& RecordKeys();

// "[Unknown]" items of the pick lists, and the day that means no day.
inline constexpr int kGenUnknown = 2;
inline constexpr int kMonthUnknown = 12;
inline constexpr int kBloodUnknown = 4;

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
