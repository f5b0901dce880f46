#pragma once

#include "book/Record.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// vCard files: reading the versions other programs write (2.1, 3.0, 4.0) and writing 4.0
// (RFC 6350) or 3.0 (RFC 2426), and the mapping between a card and a record.
namespace VCard
{

struct Property {
    QString group;                             // "item1" of "item1.EMAIL"
    QString name;                              // upper case
    QList<std::pair<QString, QString>> params; // name upper case; value as written, unquoted
    QString value;     // unfolded, quoted-printable and charset decoded, still escaped
    QByteArray binary; // inline data (ENCODING=b / BASE64, or a data: address), decoded
    bool hasBinary = false;
    int line = 0; // where it starts in the file
    // The property as one content line, unfolded, as the card wrote it, when that is plain text
    // (no quoted-printable, no charset of its own); empty otherwise, and then ContentLine()
    // writes it again from its parts. Shared with the line read, decoded only when asked for.
    QByteArray content;

    QString Param(const QString& name) const;
    // TYPE values (also 2.1's bare "TEL;CELL"), lower case, split at commas.
    QStringList Types() const;
    bool HasType(const char* type) const;
    // The value as text: escapes undone (\n, \, \; \\).
    QString Text() const;
    // The components of a structured value (N, ADR, ORG), each unescaped.
    QStringList Components(QChar separator = QLatin1Char(';')) const;
    // How the report names it: "TEL;TYPE=cell: +47 900".
    QString Describe() const;
    // The property as one content line ("item1.TEL;TYPE=work:+47 22"), with no line break.
    QString ContentLine() const;
};

// One content line read back (a card line a record keeps); none when it is no property.
std::optional<Property> ParseLine(const QString& line);

struct Card {
    QList<Property> properties;
    int line = 0;
};

// A card as the lines it was read in (unfolded), before any of its properties is parsed.
struct RawCard {
    struct Line {
        qsizetype from = 0, size = 0; // in `text`
        int number = 0;               // where it starts in the file
    };
    QByteArray text;         // the card's lines one after another
    std::vector<Line> lines; // its properties, in order: neither BEGIN nor END
    int line = 0;            // where it begins in the file
    QByteArrayView Text(const Line& l) const { return QByteArrayView(text).sliced(l.from, l.size); }
};
// Every line of a raw card is a property (the reader refused the file otherwise).
Card ParseCard(const RawCard& card);
// Each card of a file as it is read, refused as Parse refuses; the card handed over is valid
// only during the call. The first returns how many lines the bytes hold.
int ForEachRawCard(const QByteArray& bytes, const std::function<void(const RawCard&)>& take);
void ForEachRawCard(QIODevice& in, const std::function<void(const RawCard&)>& take,
                    qsizetype chunk = qsizetype(4) << 20);

// Every card of a file. Throws RolvikError with a message a user understands when the bytes are
// not a vCard file or end inside a card.
QList<Card> Parse(const QByteArray& bytes);
// The same, handing over each card as soon as it is read, so that a large file is never held
// as cards all at once. Throws as Parse does, possibly after some cards were handed over.
void ForEachCard(const QByteArray& bytes, const std::function<void(Card&&)>& take);
// The same from a device read `chunk` bytes at a time: a file of any size is read with only the
// card being read in memory. A read that fails throws RolvikError.
void ForEachCard(QIODevice& in, const std::function<void(Card&&)>& take,
                 qsizetype chunk = qsizetype(4) << 20);

// One record ready to be written as a card.
struct Entry {
    QString recordName;
    ContactRecord record;
    QByteArray photo; // JPEG bytes, or empty
    QString uid;      // the card's UID (see CardUid)
};

// The key under which a record keeps the UID of the card it was imported from.
inline constexpr const char* kUidKey = kCardUidKey;
// The UID of a record's card: the one it keeps from an import, else one made from its group and
// record name (the same every time, without regard to case, as the names themselves).
QString CardUid(const QString& group, const QString& record, const QString& kept);

// The version a file is written in: 4.0, or 3.0 for programs that read only 3.0 (and the form
// of photo every CardDAV server must accept, which vobject-based programs keep).
enum class Version { V4, V3 };
// The filter of a save dialog offering both; its index (1-based) gives the version.
inline constexpr const char* kSaveFilter =
    "vCard 4.0 (*.vcf)|*.vcf|vCard 3.0, for programs that read only 3.0 (*.vcf)|*.vcf";
inline Version VersionOfFilter(int filterIndex)
{
    return filterIndex == 2 ? Version::V3 : Version::V4;
}

// One card, UTF-8, CR LF, folded at 75 octets. The two versions carry the same mapping; 3.0
// writes the gender as X-GENDER, the address without its LABEL parameter and the photo as
// "PHOTO;ENCODING=b;TYPE=JPEG:".
// A record that keeps the card it came with is written as that card (see docs/architecture.md);
// what the version written cannot hold of it is left out and its lines added to `leftOut`.
QByteArray Write(const Entry& entry, Version version = Version::V4, QStringList* leftOut = nullptr);
// Write() the long way, for every record: the lines built as properties, the card the record
// came with merged in, then Rolvik's exact values where a reader of those lines would not give
// the record's. Write() takes a short way for plain records (PlainRecord: no card kept, every
// text as a reader keeps it), straight to bytes with the same rules; both give the same bytes.
QByteArray WriteThrough(const Entry& entry, Version version = Version::V4,
                        QStringList* leftOut = nullptr);
bool PlainRecord(const ContactRecord& record);

// A record's fields as UTF-8 (valid: ReadRecordBytes checks the file's, a record's are
// encoded), for writing its card with no string per field: the group file's own bytes in an
// export.
struct PlainFields {
    std::array<QByteArrayView, kFieldCount> text;
    std::array<int, kFieldCount> number{};
    QByteArrayView recordName, uid;
    bool whole = true; // false: a text holds half a character, which no UTF-8 holds
};
// A record's fields encoded once.
class PlainFieldsOf
{
  public:
    PlainFieldsOf(const ContactRecord& record, const QString& recordName, const QString& uid);
    PlainFieldsOf(const PlainFieldsOf&) = delete;
    PlainFieldsOf& operator=(const PlainFieldsOf&) = delete;
    PlainFields fields;

  private:
    QByteArray bytes_;
};
// The card of a record that keeps no card, written from those bytes as Write() writes it and
// added to `out`; false, and nothing added, where Write() takes the long way (PlainRecord).
bool WritePlain(const PlainFields& fields, const QByteArray& photo, Version version,
                QByteArray& out);

// What a card becomes.
struct Imported {
    QString recordName; // before it is made unique in its group; empty: the card has no name
    ContactRecord record;
    QByteArray photo;     // as the card holds it; empty: none
    QString uid;          // the card's UID; empty: none
    QString photoType;    // lower-case media subtype when the card says one ("jpeg", "png")
    QStringList unplaced; // properties with no place in a record, as Describe() gives them
};
Imported FromCard(const Card& card);
// What a card's record holds as the entries of its group file's section: its fields and the
// lines it keeps (RecordEntries), then the card's UID.
std::vector<std::pair<QString, QString>> SectionEntries(const Imported& card);

// The short way for a card this program could have written: one that names its record
// (X-ROLVIK-RECORD), has no photo, and each of whose properties takes its place whole. Read
// straight from its bytes, it gives FromCard's record name and the section's entries as the
// group file holds them ("Key=value" lines, CR LF), with no string per property. False for
// every other card, which takes the long way (ParseCard, FromCard); `out` then holds nothing to
// rely on.
struct PlainCard {
    QString recordName;     // before it is made unique in its group
    QByteArrayView entries; // valid until the thread reads its next card this way
};
bool ReadPlainCard(const RawCard& card, PlainCard& out);

// Whether the property is one of Rolvik's own for what no standard property holds
// ("X-ROLVIK-HOBBY", "X-ROLVIK-HEIGHT"...), as opposed to an exact copy of a key.
bool IsOwnProperty(const QString& name);

// Text escaped for a vCard value: "\", ",", ";" and line breaks.
QString Escape(const QString& text);
// The same, as UTF-8 added to `into`, with no string in between.
void AppendEscaped(QByteArray& into, QStringView text);
// The same for text that is UTF-8 already.
void AppendEscaped(QByteArray& into, QByteArrayView utf8);
// Lines longer than 75 octets folded (CR LF and a blank), never inside a character.
QByteArray Fold(const QByteArray& line);
// The same, appended to `out`.
void FoldInto(QByteArray& out, QByteArrayView line);
// The most bytes a line of n bytes takes folded.
constexpr qsizetype FoldedBound(qsizetype n)
{
    return n + 3 * (n / 64 + 2);
}
// AppendEscaped and FoldInto written from `o` on (room for twice the text, and FoldedBound of
// the line); where they end.
char* WriteEscaped(char* o, QByteArrayView utf8);
char* WriteFolded(char* o, QByteArrayView line);

} // namespace VCard
