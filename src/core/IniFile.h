#pragma once

#include "core/AsciiSearch.h"
#include "core/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct IniData;

// A key name prepared once for many reads.
struct IniKey {
    explicit IniKey(const QString& key);
    QByteArray folded;
    // For a key only its ASCII spellings can fold to: a read searches the section's bytes for
    // it instead of reading line by line.
    std::optional<AsciiSearch::Finder> finder;
};

// Keys read together from one section, prepared once for many sections: a line's key is
// compared only with the keys of the same first letter and length, and the section is read in
// one pass with nothing built per line.
class IniKeySet
{
  public:
    // With `asciiOnly`, a key beyond ASCII in the file is none of them (as a reader that tells
    // its keys by their ASCII spelling sees it).
    IniKeySet(std::vector<IniKey> keys, bool asciiOnly = false); // implicit: a list read once
    size_t size() const { return keys_.size(); }
    const IniKey& operator[](size_t k) const { return keys_[k]; }
    // The first of the keys that a key as it stands in the file is (letter case aside); -1
    // when none.
    int Find(const char* key, qsizetype size) const;
    // The earlier key a key of the set repeats, or itself: a repeated key reads what its first
    // reads.
    int FirstOf(size_t k) const { return first_[k]; }

  private:
    static constexpr int kBuckets = 128 * 16; // first letter, lowered, by length mod 16
    static int Bucket(unsigned char lowered, qsizetype size)
    {
        return int(lowered) * 16 + int(size & 15);
    }
    std::vector<IniKey> keys_;
    std::vector<int> first_;
    std::array<qint16, kBuckets> head_;
    std::vector<qint16> next_; // the next key of the same bucket
    struct KeyWords {
        quint64 w0 = 0, w1 = 0; // the folded key's bytes, padded with zeros
    };
    std::vector<KeyWords> words_;
    std::vector<int> all_; // every key once, for a key beyond ASCII in the file
    bool asciiOnly_;
};

// A read-only view of one parse of an INI file. Operations that read many records (filter,
// viewer, exports) take one snapshot and read everything from it: one parse per operation.
class IniSnapshot
{
  public:
    IniSnapshot();
    explicit IniSnapshot(std::shared_ptr<const IniData> data);

    // Every section name in file order, spelled as in its header. A name that stands twice is
    // listed once: reads see only its first section.
    QStringList ReadSections() const;
    // The same names sorted as SortNames sorts them, without decoding any name twice: the sort
    // compares the names' bytes in the file, and only the names kept are decoded.
    QStringList ReadSectionsSorted() const;
    bool SectionExists(const QString& section) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Sections by position, for reading every record of a file without looking names up:
    // the listed ones are those ReadSections gives, in the same order.
    int SectionCount() const;
    int IndexOf(const QString& section) const; // -1 when missing
    bool IsListed(int section) const;
    QString SectionName(int section) const;
    // The same as the bytes of its header (not yet decoded).
    QByteArrayView SectionNameBytes(int section) const;
    QString ReadString(int section, const IniKey& key, const QString& def) const;
    int ReadInteger(int section, const IniKey& key, int def) const;
    // A value as the bytes in the file (not yet decoded); a null view when the key is missing.
    QByteArrayView ReadRaw(int section, const IniKey& key) const;
    // The section's bytes, header line included: for searches that rule records out before
    // reading their keys.
    QByteArrayView SectionBytes(int section) const;
    // Every byte of the parse (a UTF-16 file's as UTF-8), which SectionBytes are views into.
    QByteArrayView Bytes() const;
    // Asks for the start of a section's lines ahead of reading it. The records of a large file
    // lie further apart than the processor guesses: a pass over them that asks a few records
    // ahead does not wait for each one in turn. Nothing for a section past the end.
    void Prefetch(int section) const;
    // Every key of a section with its value, in file order; a key that stands twice is given
    // once, with its first value.
    std::vector<std::pair<QString, QString>> ReadEntries(int section) const;
    // The same as the bytes in the file (UTF-8 or Windows-1252, not yet decoded), without
    // copying them: for reading every value of a large file.
    void
    ForEachEntry(int section,
                 const std::function<void(QByteArrayView key, QByteArrayView value)>& fn) const;
    // Empty when both parses hold the same bytes, sections and name lookups; else what
    // differs first. Tests and fuzzers check with it that the parse a save keeps in memory is
    // the one a fresh read of the file gives.
    QString DifferenceFrom(const IniSnapshot& other) const;
    // Which parse this is (see IniFile::Batch::Generation); 0 for a missing file.
    quint64 Generation() const;
    // Many keys of one section in one pass over its lines; a missing key gives a null string.
    void ReadStrings(int section, const IniKeySet& keys, std::vector<QString>& values) const;
    // The same as the bytes in the file; a missing key gives a null view. With `others`, it is
    // called with every line of a key not in the set (each line of a key that stands twice).
    void
    ReadRaw(int section, const IniKeySet& keys, std::vector<QByteArrayView>& values,
            const std::function<void(QByteArrayView key, QByteArrayView value)>& others = {}) const;

  private:
    friend class IniFile;
    std::shared_ptr<const IniData> data_;
};

// Reads and writes one INI file by path, with the semantics of Windows profile files that the
// group files rely on:
//  - section and key names match without regard to letter case; for a name that stands twice
//    the first one wins;
//  - a value is the text after the first "=", blanks trimmed, one surrounding pair of double
//    or single quotes removed;
//  - lines before the first section, lines without "=" and lines whose first non-blank
//    character is ";" carry nothing; blanks before "[" are ignored.
// Only a missing file reads as empty; a file that cannot be opened or read whole is an error
// (RolvikError naming the file), so that no write is ever built on a partial read.
// Every operation sees the disk as it is. A parse is reused only while the file's identity,
// size and modification time are unchanged; every write replaces the file atomically.
class IniFile
{
  public:
    explicit IniFile(QString path);

    const QString& FileName() const { return path_; }

    void ReadSections(QStringList& list) const;
    QStringList ReadSections() const;
    bool SectionExists(const QString& section) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void DeleteKey(const QString& section, const QString& key) noexcept;
    void EraseSection(const QString& section);

    IniSnapshot Snapshot() const;
    // Whether the file is still as that snapshot of it read it; it is not read to tell.
    bool Holds(const IniSnapshot& snapshot) const;

    // Edits applied in memory by the same rules as the single operations, then written with
    // one atomic rewrite: saving a record touches the disk once. A batch holds the lock of the
    // file's folder for as long as it lives, so it is built on the file as it is on disk and no
    // other writer can replace the file in between.
    class Batch
    {
      public:
        explicit Batch(const IniFile& file);
        void WriteString(const QString& section, const QString& key, const QString& value);
        void WriteInteger(const QString& section, const QString& key, int value);
        void DeleteKey(const QString& section, const QString& key);
        void EraseSection(const QString& section);
        // Room for this many more sections written whole (an import knows its card count).
        void Reserve(size_t sections);
        // Replaces every section of that name by one holding exactly these entries, in order,
        // at the end of the file: one write for a section of many keys.
        void WriteSection(const QString& section,
                          const std::vector<std::pair<QString, QString>>& entries);
        // The same with the entries as the file holds them: "key=value" lines, each ended by
        // CR LF, UTF-8, every key and value one WriteSection would take.
        void WriteSectionText(const QString& section, QByteArrayView entries);
        // What a commit would replace: each section the batch touches (one by one, a name
        // that stands twice as twice) with the text it had, the untouched section that came
        // after it, and whether it is edited in place (else erased; a section name new to the
        // file is listed once with no text). Enough to put the file back.
        struct Replaced {
            QString name;
            QByteArray text;
            QString follows;
            bool inPlace = false;
        };
        std::vector<Replaced> ReplacedSections() const;
        // Puts back the sections of one name as ReplacedSections gave them (text with its
        // header line; follows), for undoing a change, as the last edit of that name in the
        // batch. In place: the first section of the name takes the one text, the others stay;
        // otherwise every section of the name goes and each text goes back before the section
        // it followed, else at the end. No text erases the name.
        void PutSections(const QString& section,
                         const std::vector<std::pair<QByteArray, QString>>& texts, bool inPlace);
        bool Dirty() const { return dirty_; }
        const QString& FileName() const { return path_; }

        // Writes when anything changed; throws RolvikError naming the file on failure, and the
        // file is then as it was. `beforeRename` runs once the new file is flushed and before
        // it takes the old one's place (see FileSystem::Write).
        void Commit(const std::function<void(const FileSystem::FileId&)>& beforeRename = {});
        // The parse the batch stands on: after a commit, the file it wrote. With the parse a
        // commit was built on, a caller that showed that parse can update what it shows instead
        // of reading the file again.
        quint64 Generation() const;
        quint64 BaseGeneration() const { return baseGeneration_; }
        // What the file the batch stands on holds, when the write that made its parse hashed
        // it; nothing otherwise.
        std::optional<FileSystem::Content> BaseContent() const;
        // Has the commit name the file it writes by its content too (the history asks).
        void IdentifyWritten() { identify_ = true; }

      private:
        struct Lines {
            QByteArray folded;             // the section's name, folded
            std::vector<QByteArray> lines; // the header first
            bool erased = false;
            // A section written whole is kept as its text, CR LF after each line, with `lines`
            // empty: an import of 100,000 records would otherwise hold millions of small arrays.
            QByteArray joined = {};
            // The lines, taken out of `joined` first when the section is held as text.
            std::vector<QByteArray>& Editable();
            // The section's text as the new file holds it.
            QByteArray Text() const;
        };
        Lines* Find(const QByteArray& folded);
        void EraseFolded(const QByteArray& folded); // the section of that folded name
        Lines& FindOrAdd(const QString& section, const QByteArray& folded);
        // A commit's steps: the new file as stretches of the old one and the text written, the
        // write itself, and the parse of the new file built from the old one's.
        struct Plan;
        Plan PlanFile() const;
        FileSystem::FileId
        WriteFile(const Plan& plan,
                  const std::function<void(const FileSystem::FileId&)>& beforeRename) const;
        std::shared_ptr<IniData> RebuildParse(const Plan& plan);

        QString path_;
        FileSystem::FolderLock lock_; // held from reading the base to the rename
        std::shared_ptr<const IniData> base_;
        std::map<int, Lines> edited_;
        std::map<int, std::vector<Lines>> inserted_; // before the old section of that index
        std::vector<Lines> added_;
        // Where each added section stands in added_, so that a batch of many new sections
        // (an import) finds and replaces them without a pass over all the others.
        QHash<QByteArray, size_t> addedAt_;
        bool dirty_ = false;
        bool putBack_ = false; // text put back may hold sections the name index does not know
        bool identify_ = false;
        quint64 baseGeneration_ = 0; // of the parse the last commit was built on
    };

    // Parses are shared between IniFile objects of the same path; tests and benchmarks clear
    // them to measure or check a cold read.
    static void DropCache();
    // How many times this thread parsed a file.
    static quint64 ParseCount();

    // A section or key name without the blanks around it, as every operation takes names.
    static QString TrimName(const QString& name);

    // What a batch may write (it throws on anything else): no line break, NUL or half a
    // character anywhere; a section name without "]", a key name without "=" that does not
    // start with ";" or "[", neither of them empty.
    static bool CanWriteSection(const QString& name);
    static bool CanWriteKey(const QString& key);
    static bool CanWriteValue(const QString& value);

    // Text rules shared with the snapshot; exposed for the dialect tests.
    static bool ParseInteger(const QString& text, int& value);
    // The plain decimal form of it ("-12", "152", at most nine digits) read from bytes; false
    // for every other form, which ParseInteger may still read.
    static bool ParsePlainInteger(QByteArrayView text, int& value);
    static QString FormatFloat(double value);

  private:
    QString path_;
};
