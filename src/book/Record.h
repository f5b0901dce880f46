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
const IniKeySet& RecordKeys();
inline const IniKey& KeyOf(Field f)
{
    return RecordKeys()[static_cast<size_t>(f)];
}

class ContactRecord;
ContactRecord ReadRecord(const IniSnapshot& file, int section);
void WriteRecord(IniFile::Batch& batch, const QString& section, const ContactRecord& record);

// One record as the editor holds it; a fresh one is the editor's blank state.
class ContactRecord
{
  public:
    ContactRecord();
    const QString& Text(Field f) const { return text_[Index(f)]; }
    int Number(Field f) const { return number_[Index(f)]; }
    void SetText(Field f, const QString& value) { text_[Index(f)] = value; }
    void SetNumber(Field f, int value) { number_[Index(f)] = value; }

    // The section's other keys, in file order, as a card or another program left them: the
    // card's UID, its further properties (see CardLines) and anything else. Every save, replace
    // and copy writes them back; the 27 fields never touch them.
    using Entries = std::vector<std::pair<QString, QString>>;
    const Entries& Kept() const { return kept_; }
    void SetKept(Entries kept) { kept_ = std::move(kept); }
    QString KeptValue(const QString& key) const;                 // empty when missing
    void SetKeptValue(const QString& key, const QString& value); // empty: removed

    // The card this record came from or was last synced with, one vCard content line per key
    // ("Card1=TEL;TYPE=work:+47 22 00 00 00"), in the card's order: what a card holds beyond
    // the 27 fields stays with its record, and goes out again as it came.
    QStringList CardLines() const;
    bool HasCardLines() const; // without making the list
    void SetCardLines(const QStringList& lines);
    // Makes the record a contact of its own: the UID goes, as key and as card line.
    void DropUid();

    bool operator==(const ContactRecord& other) const
    {
        return text_ == other.text_ && number_ == other.number_ && kept_ == other.kept_;
    }

  private:
    friend ContactRecord ReadRecord(const IniSnapshot& file, int section);
    friend void WriteRecord(IniFile::Batch& batch, const QString& section,
                            const ContactRecord& record);
    static size_t Index(Field f) { return static_cast<size_t>(f); }
    std::array<QString, kFieldCount> text_;
    std::array<int, kFieldCount> number_{};
    Entries kept_;
    int cardSlots_ = 0; // the Card keys the section held when read, so that fewer delete the rest
};

// The key under which a record keeps the UID of its card.
inline constexpr const char* kCardUidKey = "UID";

// The key of a card line ("Card1", "Card2", ...); 0 for any other key.
inline const QString kCardKeyPrefix = QStringLiteral("Card");
int CardLineNumber(const QString& key);

// Where a card line's value begins: its first colon outside a quoted parameter; -1 for none.
qsizetype CardLineColon(const QString& line);
// A card line's property name in capitals, without its group or parameters ("item1.TEL;TYPE=
// cell:+47 900" gives TEL; a line without a colon is all name), and where its value starts;
// -1 when the line has no colon.
std::pair<QString, qsizetype> CardLineName(const QString& line);
// A card line's property name in capitals, without its group or parameters, and its value
// with the backslashes of its escapes taken out: "item1.TEL;TYPE=cell:+47 900" gives TEL and
// "+47 900" (a "tel:" address gives its number). Nothing for a line without a value.
std::pair<QString, QString> CardLineProperty(const QString& line);
// The e-mail addresses a text holds (one, or several with commas, semicolons or blanks).
QStringList SplitMailAddresses(const QString& text);
// Every e-mail address of the record, each once: its Mail field's, then its card's.
QStringList MailAddresses(const ContactRecord& record);

// Every key read with its default, and every other key kept (ContactRecord::Kept).
ContactRecord ReadRecord(const IniSnapshot& file, const QString& section);
ContactRecord ReadRecord(const IniSnapshot& file, int section);
// The 27 keys alone, for the readers of every record that show only those (the grid, the
// birthdays): one pass that looks at nothing else.
ContactRecord ReadRecordFields(const IniSnapshot& file, int section);
// The 27 as the file holds them, for writing a record out without decoding it: each text's
// bytes (null where the key is missing) and each number read. False where that would not be the
// record ReadRecord gives (a text not in UTF-8, a number not written plainly) or the record
// keeps card lines. With `uid`, also the value of its card's UID key (null when it has none).
bool ReadRecordBytes(const IniSnapshot& file, int section,
                     std::array<QByteArrayView, kFieldCount>& text,
                     std::array<int, kFieldCount>& number, QByteArrayView* uid = nullptr);

// The keys a record stores, in order: every number, and every text that is not empty (Name
// always), then the kept keys. A new section holds exactly these.
std::vector<std::pair<QString, QString>> RecordEntries(const ContactRecord& record);

// Every key of the table written or deleted, in order, then the kept keys written (card lines
// the record no longer holds deleted); any other key of the section stays.
void WriteRecord(IniFile::Batch& batch, const QString& section, const ContactRecord& record);

// "[" becomes "(" and "]" becomes ")": a record name never breaks a section header; blanks
// around it are trimmed.
QString RecordNameFrom(const QString& typed);
