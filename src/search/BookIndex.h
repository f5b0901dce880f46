#pragma once

#include "book/DataPaths.h"
#include "book/Record.h"
#include "core/FileSystem.h"
#include "search/SearchText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IniSnapshot;

namespace Search
{

// One record found: where it is, how well it matched (lower is better) and the field to show
// beside its name (none when the name alone matched).
struct Hit {
    QString group;
    QString record;
    int score = 0;
    std::optional<Field> field; // Field::Name stands for the Name key; the record name is none
    bool more = false;          // matched in a card line the 27 fields do not hold
    QString fieldText;
    int index = -1; // the record's place in its group's index, for BookIndex::MailAddresses
};

struct Results {
    QString typed;          // the query these answer
    std::vector<Hit> hits;  // best first
    bool more = false;      // records past the limit matched too
    QStringList unreadable; // groups that could not be read, with the reason
    // Groups not read yet (the first read after start is under way): the answer is the other
    // groups'.
    QStringList reading;
};

// What the search keeps of one group file: every record's texts, one after another, in the
// order of their names, each field led by a byte below 0x20 that says which one it is. A
// needle never holds such a byte, so a match never runs from one field into the next.
class GroupIndex
{
  public:
    // Thrown by the constructor once `stop` is set: a large group is left part way.
    struct Stopped {
    };

    // Built from the file as a snapshot holds it; records whose text is unchanged since
    // `before` are taken from it instead of being read again. `stop` is looked at every few
    // thousand records (a group of a million takes seconds to read).
    // `poll`, when given, is called as often (a search asked meanwhile is answered there from
    // the groups read before this one).
    GroupIndex(const IniSnapshot& file, const FileSystem::FileId& id,
               const GroupIndex* before = nullptr, const std::atomic<bool>* stop = nullptr,
               const std::function<void()>* poll = nullptr);

    const FileSystem::FileId& Id() const { return id_; }
    int RecordCount() const { return static_cast<int>(starts_.size()) - 1; }
    QByteArrayView Text() const { return text_; }
    QByteArrayView RecordText(int record) const;
    // The record's name as written.
    QString RecordName(int record) const;
    // The field's text as written (its first region of that field); null when it is empty.
    QString FieldText(int record, int code) const;
    // Every region of that field, as written (a record has several card lines).
    QStringList FieldTexts(int record, int code) const;
    size_t MemoryBytes() const;

    // The index as a file keeps it beside the data (see StoredIndex), and back: nothing when
    // the bytes are not such a file whole, or break what Find relies on.
    QByteArray Serialize() const;
    // With `owner`, the index's text is read where the bytes lie (a file mapped into memory,
    // which `owner` keeps), instead of being copied.
    static std::optional<GroupIndex> Deserialize(QByteArrayView bytes, const FileSystem::FileId& id,
                                                 std::shared_ptr<const void> owner = {});
    // What the stored form depends on beside its own bytes: the fields and their lead bytes.
    static quint32 Layout();

    // The byte that leads each field: the record name, then the texts in RecordFields order.
    // Bytes that follow a field: how it is written when its folded form differs, and a phone
    // number's digits alone.
    static constexpr char kRecordName = 0x01;
    static constexpr char kWritten = 0x1e;
    static constexpr char kDigits = 0x1d;
    static constexpr char kCard = 0x1c;            // a card line: a second phone, a note
    static constexpr char kCardMail = 0x1b;        // a card line that is an e-mail address
    static std::optional<Field> FieldOf(int code); // none for the record name

  private:
    GroupIndex() = default;
    FileSystem::FileId id_;
    QByteArray text_;
    std::vector<quint32> starts_;       // where each record starts in text_, and the end
    std::vector<quint64> hashes_;       // of each record's section in the file, to reuse it
    std::shared_ptr<const void> owner_; // of the bytes text_ stands on, when it does not own them
};

// Every group of the data folder, searched as the files are now.
class BookIndex
{
  public:
    explicit BookIndex(DataPaths paths);

    // Groups unchanged since a stored index of them was written are taken from it instead of
    // being read, and groups read are stored for next time (see StoredIndex): for a process
    // that searches once and ends.
    void UseStoredIndexes(bool use) { stored_ = use; }

    // Brings the index to the group files as they are: groups added, removed or changed on
    // disk (by a save or by another program) are read again; unchanged ones cost a look at the
    // file's identity. `stop` ends a long first read early (the window closing). Each group is
    // taken in as soon as it is read, and `between` is called after each: a search made there
    // answers from the groups read so far (Results::reading names the others); it is also
    // called every few thousand records of a large group.
    void Refresh(const std::atomic<bool>* stop = nullptr,
                 const std::function<void()>& between = {});
    // The groups of the data folder that the refresh under way has not read yet and that the
    // index holds nothing of.
    const QStringList& Reading() const { return reading_; }
    // The best `limit` records holding every word of the query, best first: a word found at
    // the start of a word of the name, inside the name, at the start of a word of another
    // field, inside another field; then by name.
    Results Find(const SearchText::Query& query, int limit) const;
    // Bytes the index holds, and bytes of the group files it stands for.
    size_t MemoryBytes() const;
    qint64 FileBytes() const;
    int RecordCount() const;
    // Every e-mail address of a record found (its Mail field's and its card's), each once.
    QStringList MailAddresses(const Hit& hit) const;
    // Every group's text, for the benchmark's floor: a plain scan of the same bytes.
    std::vector<QByteArrayView> Texts() const;

  private:
    DataPaths paths_;
    std::map<QString, GroupIndex> groups_;
    QStringList unreadable_;
    QStringList reading_;
    bool stored_ = false;
};

} // namespace Search
