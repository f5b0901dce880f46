/*
 * Turns each group file into one searchable block of bytes and keeps those blocks in step with the
 * disk. A GroupIndex holds its records sorted by name in text_, with starts_ marking where each
 * begins and hashes_ letting unchanged sections be copied from the index before.
 * BookIndex::Refresh compares file identities and, where one differs, loads a stored index or
 * builds a new one, then swaps it in whole. Lookups go the other way: they seek a field's lead
 * byte within a record and return the text behind it as written.
 */
#include "search/BookIndex.h"

#include "core/AsciiSearch.h"
#include "core/Error.h"
#include "core/IniData.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"
#include "search/IndexText.h"
#include "search/StoredIndex.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <numeric>

namespace Search
{

using namespace IndexText;

namespace
{

// The record's text fields in RecordFields order, with the byte that leads each.
struct TextField {
    int index; // in RecordFields
    char code;
    bool phone;
};

// Built once, on first use. The codes depend on the order of RecordFields and on which fields are
// numbers, so Layout must reflect both.
const std::vector<TextField>& TextFields()
{
    static const std::vector<TextField> fields = [] {
        std::vector<TextField> out;
        char code = kName;
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldEntry& f = RecordFields()[size_t(i)];
            if (f.isNumber())
                continue;
            // Number fields use up no code, so the codes run without gaps while index still points
            // into RecordFields.
            out.push_back({i, code++, f.phone});
        }
        // kCardMail is the lowest of the fixed bytes above the fields; a code that reached it
        // would make a field look like a card line.
        Q_ASSERT(code < GroupIndex::kCardMail);
        return out;
    }();
    return fields;
}

bool SameButAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Adds a region with the digits alone, so that a phone number can also be found without its
// punctuation: "555-0100" adds "5550100".
void AppendDigits(QByteArray& out, QByteArrayView text)
{
    // Collected apart because text may be a view into out, whose buffer can move as soon as out
    // grows.
    QByteArray digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    // Only when they differ from the text, which is searched anyway.
    if (!digits.isEmpty() && digits.size() != text.size()) {
        out += GroupIndex::kDigits;
        out += digits;
    }
}

// Stores a pure ASCII value once, as written, without decoding or folding it; AppendText handles
// the rest.
void AppendAscii(QByteArray& out, char code, QByteArrayView value, bool phone)
{
    out += code;
    const qsizetype at = out.size();
    out += value;
    // A control character left in the value would read as the start of another field.
    for (qsizetype i = at; i < out.size(); ++i)
        if (IsLead(out[i]) || out[i] == 0x7f)
            out[i] = ' ';
    if (phone)
        AppendDigits(out, QByteArrayView(out).sliced(at));
}

// Stores the folded text first, then the written form if needed, then a phone number's digits.
// Written looks just one region ahead, so nothing may come between the first two.
void AppendText(QByteArray& out, char code, const QString& value, bool phone)
{
    const QByteArray folded = SearchText::Fold(value);
    out += code;
    out += folded;
    QByteArray written = value.toUtf8();
    for (char& c : written)
        if (IsLead(c) || c == 0x7f)
            c = ' ';
    // A difference in ASCII case alone is not worth a second copy of the text.
    if (!SameButAsciiCase(written, folded)) {
        out += GroupIndex::kWritten;
        out += written;
    }
    if (phone)
        AppendDigits(out, folded);
}

// The value of a card line as a person reads it: what follows the first ":" outside quotes,
// its escapes undone; empty for the lines that repeat a field or say nothing to search for.
QString CardValue(const QString& line, bool& phone, bool& mail)
{
    const auto [name, at] = CardLineName(line);
    if (at < 0)
        return {};
    static const QStringList silent = {"FN",  "N",     "UID",    "X-ABLABEL", "PHOTO",  "LOGO",
                                       "KEY", "SOUND", "GENDER", "X-GENDER",  "VERSION"};
    if (silent.contains(name))
        return {};
    phone = name == QLatin1String("TEL");
    mail = name == QLatin1String("EMAIL");
    QString value = line.mid(at);
    value.replace(QStringLiteral("\\n"), QStringLiteral(" "))
        .replace(QStringLiteral("\\N"), QStringLiteral(" "))
        .replace(QStringLiteral("\\,"), QStringLiteral(","))
        .replace(QStringLiteral("\\;"), QStringLiteral(";"))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    // An address keeps only its filled parts: ";;Main Street 1;Oslo;;;" becomes "Main Street 1,
    // Oslo".
    if (name == QLatin1String("ADR"))
        value = value.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QStringLiteral(", "));
    return value;
}

// The card lines of a record (a second phone, a note): found as any field is, shown as "More".
void AppendCardLines(QByteArray& out, const IniSnapshot& file, int section)
{
    // One scan of the section's raw bytes spares records without card lines the decoding of each
    // key.
    if (!file.SectionBytes(section).contains(QByteArrayView(kCardKeyPrefix.toLatin1())))
        return;
    file.ForEachEntry(section, [&out](QByteArrayView key, QByteArrayView value) {
        // The prefix may have turned up inside a value, so each key is still checked by itself.
        if (!CardLineNumber(TextCodec::Decode(key.data(), key.size())))
            return;
        bool phone = false, mail = false;
        const QString text = CardValue(TextCodec::Decode(value.data(), value.size()), phone, mail);
        if (!text.trimmed().isEmpty())
            AppendText(out, mail ? GroupIndex::kCardMail : GroupIndex::kCard, text, phone);
    });
}

void AppendRecord(QByteArray& out, const IniSnapshot& file, int section,
                  std::vector<QByteArrayView>& raw)
{
    // The name must come first: the sort reads its key there, and Deserialize refuses a record
    // that starts with another byte.
    AppendText(out, GroupIndex::kRecordName, file.SectionName(section), false);
    file.ReadRaw(section, RecordKeys(), raw);
    for (const TextField& f : TextFields()) {
        const QByteArrayView value = raw[size_t(f.index)];
        // An empty value gets no lead byte at all, which is how FieldText later tells that the
        // field is empty.
        if (value.isEmpty())
            continue;
        if (AsciiSearch::IsAscii(value))
            AppendAscii(out, f.code, value, f.phone);
        else
            AppendText(out, f.code, TextCodec::Decode(value.data(), value.size()), f.phone);
    }
    AppendCardLines(out, file, section);
}

// The written form of the region whose text starts at `from`: the region itself, or the one
// after it when the folded form differs.
QString Written(const char* base, qsizetype from, qsizetype end)
{
    QByteArrayView region = Region(base, from, end);
    const qsizetype after = from + region.size();
    // The bound is tested first: behind a record's last region lies the next record or the end of
    // the text.
    if (after < end && base[after] == GroupIndex::kWritten)
        region = Region(base, after + 1, end);
    return QString::fromUtf8(region);
}

} // namespace

// The codes of card lines belong to no text field, so they give none as well.
std::optional<Field> GroupIndex::FieldOf(int code)
{
    for (const TextField& f : TextFields())
        if (f.code == code)
            return RecordFields()[size_t(f.index)].field;
    return std::nullopt;
}

// Works in three steps: gather each listed record's text in file order, sort record numbers by
// name, then copy the texts into text_ in that order. The members are filled only in the last
// step, after the final chance to stop.
GroupIndex::GroupIndex(const IniSnapshot& file, const FileSystem::FileId& id,
                       const GroupIndex* before, const std::atomic<bool>* stop,
                       const std::function<void()>* poll)
    : id_(id)
{
    // Called every few thousand records, once some are read.
    const auto stopped = [stop, poll] {
        // The poll runs before the flag is read, so a stop set during it takes effect at once.
        // Relaxed order is enough, as no other data is handed over through the flag.
        if (poll && *poll)
            (*poll)();
        return stop && stop->load(std::memory_order_relaxed);
    };
    QHash<quint64, int> reusable;
    if (before) {
        reusable.reserve(before->RecordCount());
        for (int r = 0; r < before->RecordCount(); ++r)
            reusable.insert(before->hashes_[size_t(r)], r);
    }
    // The records in file order first, then laid out by name.
    QByteArray all;
    std::vector<qsizetype> from;
    std::vector<quint64> hashes;
    std::vector<QByteArrayView> raw;
    const int count = file.SectionCount();
    from.reserve(size_t(count) + 1);
    hashes.reserve(size_t(count));
    for (int s = 0; s < count; ++s) {
        if (s % 4096 == 0 && s > 0 && stopped())
            throw Stopped();
        if (!file.IsListed(s))
            continue;
        // The seed is fixed because the hash is compared with those of an earlier index, which may
        // have been stored by another process.
        const quint64 hash = qHash(file.SectionBytes(s), 0);
        from.push_back(all.size());
        hashes.push_back(hash);
        // A section with a known hash takes over its finished text, lead bytes included, and skips
        // decoding and folding.
        if (const auto it = reusable.constFind(hash); it != reusable.constEnd())
            all += before->RecordText(*it);
        else
            AppendRecord(all, file, s, raw);
    }
    // The closing end lets record r span from[r] to from[r + 1], the last one too.
    from.push_back(all.size());
    // starts_ holds 32-bit offsets, so the size is checked before any offset is narrowed.
    if (all.size() >= qsizetype(UINT32_MAX))
        throw RolvikError(
            QStringLiteral("It holds 4 GB of text or more, which is too much to search."));
    const size_t n = hashes.size();
    // The sort key is the folded name: one byte on, past kRecordName, up to the next lead byte.
    const auto key = [&](size_t r) { return Region(all.constData(), from[r] + 1, from[r + 1]); };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // The sort of a million names takes a while too: it looks at `stop` now and then.
    size_t compared = 0;
    // Only numbers are moved here, so each text is copied just once, below. Records whose names
    // compare equal keep their file order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (++compared % 65536 == 0 && stopped())
            throw Stopped();
        return CompareKeys(key(a), key(b)) < 0;
    });
    text_.reserve(all.size());
    starts_.reserve(n + 1);
    hashes_.reserve(n);
    for (const size_t r : order) {
        starts_.push_back(quint32(text_.size()));
        hashes_.push_back(hashes[r]);
        text_.append(all.constData() + from[r], from[r + 1] - from[r]);
    }
    starts_.push_back(quint32(text_.size()));
}

// A view into text_, to be used only while this index lives. starts_ has one entry more than there
// are records, so the last record needs no special case.
QByteArrayView GroupIndex::RecordText(int record) const
{
    const quint32 s = starts_[size_t(record)], e = starts_[size_t(record) + 1];
    return QByteArrayView(text_.constData() + s, e - s);
}

QString GroupIndex::RecordName(int record) const
{
    return Written(text_.constData(), starts_[size_t(record)] + 1, starts_[size_t(record) + 1]);
}

QString GroupIndex::FieldText(int record, int code) const
{
    const QByteArrayView text = RecordText(record);
    // A plain byte search is enough, because lead bytes inside values were blanked when the record
    // was built.
    const qsizetype at = text.indexOf(static_cast<char>(code));
    if (at < 0)
        return {};
    // Written takes offsets from the start of text_, while at counts from the start of the record.
    const qsizetype base = text.data() - text_.constData();
    return Written(text_.constData(), base + at + 1, base + text.size());
}

QStringList GroupIndex::FieldTexts(int record, int code) const
{
    QStringList out;
    const QByteArrayView text = RecordText(record);
    const qsizetype base = text.data() - text_.constData();
    for (qsizetype at = text.indexOf(static_cast<char>(code)); at >= 0;
         at = text.indexOf(static_cast<char>(code), at + 1))
        out << Written(text_.constData(), base + at + 1, base + text.size());
    return out;
}

size_t GroupIndex::MemoryBytes() const
{
    return sizeof(*this) + size_t(text_.capacity()) + starts_.capacity() * sizeof(quint32) +
           hashes_.capacity() * sizeof(quint64);
}

namespace
{

// Writes the value in the machine's own byte order, the form Take reads back.
template <typename T> void Put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads a value and moves the view past it; when too few bytes are left, both stay as they were.
// The copy avoids reading through a pointer that may not be aligned for T.
template <typename T> bool Take(QByteArrayView& in, T& value)
{
    if (in.size() < qsizetype(sizeof value))
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return true;
}

} // namespace

// Lays out the record count, the text size, the starts, the hashes and the text, without padding.
// Two records with 50 bytes of text take 16 + 12 + 16 + 50 = 94 bytes.
QByteArray GroupIndex::Serialize() const
{
    QByteArray out;
    out.reserve(16 + qsizetype(starts_.size() * 4 + hashes_.size() * 8) + text_.size());
    Put<quint64>(out, hashes_.size());
    Put<quint64>(out, quint64(text_.size()));
    out.append(reinterpret_cast<const char*>(starts_.data()), qsizetype(starts_.size() * 4));
    out.append(reinterpret_cast<const char*>(hashes_.data()), qsizetype(hashes_.size() * 8));
    out += text_;
    return out;
}

std::optional<GroupIndex> GroupIndex::Deserialize(QByteArrayView in, const FileSystem::FileId& id,
                                                  std::shared_ptr<const void> owner)
{
    quint64 n = 0, size = 0;
    // The limits on n and size come before the sum, so it cannot overflow 64 bits. The exact match
    // then keeps a damaged count from making the vectors larger than the input warrants.
    if (!Take(in, n) || !Take(in, size) || n >= UINT32_MAX || size >= UINT32_MAX ||
        quint64(in.size()) != (n + 1) * 4 + n * 8 + size)
        return std::nullopt;
    GroupIndex index;
    index.id_ = id;
    index.starts_.resize(n + 1);
    index.hashes_.resize(n);
    std::memcpy(index.starts_.data(), in.data(), (n + 1) * 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(index.hashes_.data(), in.data() + (n + 1) * 4, n * 8);
    const QByteArrayView text = in.sliced(qsizetype((n + 1) * 4 + n * 8));
    if (owner) {
        // fromRawData copies nothing, so the index must hold owner for as long as text_ points at
        // those bytes.
        index.text_ = QByteArray::fromRawData(text.data(), text.size());
        index.owner_ = std::move(owner);
    } else {
        index.text_ = text.toByteArray();
    }
    // Find walks back from a match to the byte that leads its field: every record must start
    // with one, and the records must cover the text in order.
    const auto& starts = index.starts_;
    // With no records, both tests meet in the single start, so the text must be empty too.
    if (starts[0] != 0 || starts[n] != size)
        return std::nullopt;
    // The starts must rise strictly, as each record has at least its lead byte. The test against
    // size guards the read after it: for size 90 and starts 0, 100, 200, 90, record 1 is in order
    // with its neighbour yet lies outside the text.
    for (size_t r = 0; r < n; ++r)
        if (starts[r] >= starts[r + 1] || starts[r] >= size ||
            index.text_.constData()[starts[r]] != kRecordName)
            return std::nullopt;
    return index;
}

quint32 GroupIndex::Layout()
{
    // The fields and the bytes that lead them: a stored index of another layout is not read.
    QByteArray layout;
    // Each key is hashed together with its code, so a field renamed, moved or added gives another
    // number. The fixed seed keeps the number the same from one run to the next.
    for (const TextField& f : TextFields())
        layout += RecordFields()[size_t(f.index)].key.latin1() + QByteArray(1, f.code);
    for (const char c : {kRecordName, kWritten, kDigits, kCard, kCardMail})
        layout += c;
    return quint32(qHash(layout, 0));
}

BookIndex::BookIndex(DataPaths paths) : paths_(std::move(paths)) {}

// Goes through the groups one at a time and drops the vanished ones only at the end. A stopped run
// returns before that, with unreadable_ as it was and reading_ still naming groups not yet read.
void BookIndex::Refresh(const std::atomic<bool>* stop, const std::function<void()>& between)
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    // A name the page cannot open is not searched: its records could not be shown.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return !DataPaths::IsValidGroupName(n); }),
                names.end());
    // Only groups without any index are listed; a changed group goes on answering from its old one
    // until the new one is ready.
    reading_.clear();
    for (const QString& name : names)
        if (!groups_.count(name))
            reading_ << name;
    // Each group is taken in whole once read: a refresh stopped half way leaves every group
    // either as it was or as it is now, never one taken apart.
    QSet<QString> seen;
    QStringList unreadable;
    for (const QString& name : names) {
        if (stop && stop->load())
            return;
        const QString path = paths_.MyIdFolder() + QLatin1Char('/') + name + QStringLiteral(".dat");
        std::optional<StoredIndex::Stamp> stamp;
        std::optional<FileSystem::FileId> id;
        if (stored_) {
            stamp = StoredIndex::StampOf(path);
            if (stamp)
                id = stamp->id;
        } else {
            id = FileSystem::IdOfPath(path);
        }
        // The name does not reach seen, so an index still held for it is dropped at the end.
        if (!id)
            continue; // gone since the listing
        seen.insert(name);
        const auto old = groups_.find(name);
        // Such a group was not put in reading_ either, so there is nothing to take out.
        if (old != groups_.end() && old->second.Id() == *id)
            continue;
        std::optional<GroupIndex> read;
        if (stamp)
            read = StoredIndex::Load(paths_, name, *stamp);
        try {
            // The identity is taken before the read: a file replaced in between is read again
            // next time, never kept as older than it is.
            if (!read) {
                const IniSnapshot file(Ini::Current(path));
                if (stop && stop->load())
                    return;
                // The old index is handed over so that only the changed sections of the file are
                // read anew.
                read.emplace(file, *id, old != groups_.end() ? &old->second : nullptr, stop,
                             &between);
                // Reached only after a fresh build; an index that was just loaded is not written
                // back.
                if (stamp)
                    StoredIndex::Store(paths_, name, *stamp, *read);
            }
        } catch (const GroupIndex::Stopped&) {
            // Nothing has been put into groups_ for this name yet, so its old index stays whole.
            return;
        } catch (const RolvikError& e) {
            unreadable << QStringLiteral("%1: %2").arg(name, e.message());
            // Taking the name out again makes the last step drop the old index, so no stale
            // records are shown for a group reported as unreadable.
            seen.remove(name);
        }
        // insert_or_assign rather than operator[], which would need GroupIndex's private default
        // constructor.
        if (read)
            groups_.insert_or_assign(name, std::move(*read));
        reading_.removeOne(name);
        if (between)
            between();
    }
    if (stored_)
        StoredIndex::RemoveOthers(paths_, names);
    for (auto it = groups_.begin(); it != groups_.end();)
        it = seen.contains(it->first) ? std::next(it) : groups_.erase(it);
    unreadable_ = unreadable;
    reading_.clear();
}

size_t BookIndex::MemoryBytes() const
{
    size_t bytes = sizeof(*this);
    // A QString holds two bytes per character unit; the 64 is only an estimate.
    for (const auto& [name, index] : groups_)
        bytes += index.MemoryBytes() + size_t(name.capacity()) * 2 + 64; // the map's node
    return bytes;
}

// The views point into the indexes held here, so a later Refresh that replaces or drops a group
// leaves its view dangling.
std::vector<QByteArrayView> BookIndex::Texts() const
{
    std::vector<QByteArrayView> texts;
    for (const auto& [name, index] : groups_)
        texts.push_back(index.Text());
    return texts;
}

QStringList BookIndex::MailAddresses(const Hit& hit) const
{
    const auto it = groups_.find(hit.group);
    // The hit may be older than the last Refresh, so its group may be gone or hold fewer records
    // now.
    if (it == groups_.end() || hit.index < 0 || hit.index >= it->second.RecordCount())
        return {};
    const GroupIndex& index = it->second;
    // The Mail field's code is looked up, since it depends on how many text fields stand before
    // it.
    const int mail = [] {
        for (const TextField& f : TextFields())
            if (RecordFields()[size_t(f.index)].field == Field::Mail)
                return int(f.code);
        return 0;
    }();
    QStringList out;
    // The Mail field goes first, then the card lines; of two spellings that differ only in case,
    // the first one found is kept.
    for (const int code : {mail, int(GroupIndex::kCardMail)})
        for (const QString& text : index.FieldTexts(hit.index, code))
            for (const QString& address : SplitMailAddresses(text))
                if (!out.contains(address, Qt::CaseInsensitive))
                    out << address;
    return out;
}

int BookIndex::RecordCount() const
{
    int n = 0;
    for (const auto& [name, index] : groups_)
        n += index.RecordCount();
    return n;
}

// Adds up the sizes kept with the file identities, without looking at the disk.
qint64 BookIndex::FileBytes() const
{
    qint64 bytes = 0;
    for (const auto& [name, index] : groups_)
        bytes += index.Id().size;
    return bytes;
}

} // namespace Search
