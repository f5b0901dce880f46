#include "search/BookIndex.h"

#include "core/AsciiSearch.h"
#include "core/Error.h"
#include "core/IniData.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"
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
namespace
{

constexpr char kName = 0x02; // the Name key: the first text of RecordFields

// The record's text fields in RecordFields order, with the byte that leads each.
struct TextField {
    int index; // in RecordFields
    char code;
    bool phone;
};

const std::vector<TextField>& TextFields()
{
    static const std::vector<TextField> fields = [] {
        std::vector<TextField> out;
        char code = kName;
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldEntry& f = RecordFields()[size_t(i)];
            if (f.isNumber())
                continue;
            out.push_back({i, code++, f.phone});
        }
        Q_ASSERT(code < GroupIndex::kCardMail);
        return out;
    }();
    return fields;
}

bool IsLead(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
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

int CompareKeys(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The region that starts at `from` (after its lead byte), up to the next lead or `end`.
QByteArrayView Region(const char* base, qsizetype from, qsizetype end)
{
    qsizetype to = from;
    while (to < end && !IsLead(base[to]))
        ++to;
    return QByteArrayView(base + from, to - from);
}

void AppendDigits(QByteArray& out, QByteArrayView text)
{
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

void AppendAscii(QByteArray& out, char code, QByteArrayView value, bool phone)
{
    out += code;
    const qsizetype at = out.size();
    out += value;
    for (qsizetype i = at; i < out.size(); ++i)
        if (IsLead(out[i]) || out[i] == 0x7f)
            out[i] = ' ';
    if (phone)
        AppendDigits(out, QByteArrayView(out).sliced(at));
}

void AppendText(QByteArray& out, char code, const QString& value, bool phone)
{
    const QByteArray folded = SearchText::Fold(value);
    out += code;
    out += folded;
    QByteArray written = value.toUtf8();
    for (char& c : written)
        if (IsLead(c) || c == 0x7f)
            c = ' ';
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
    if (name == QLatin1String("ADR"))
        value = value.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QStringLiteral(", "));
    return value;
}

// The card lines of a record (a second phone, a note): found as any field is, shown as "More".
void AppendCardLines(QByteArray& out, const IniSnapshot& file, int section)
{
    if (!file.SectionBytes(section).contains(QByteArrayView(kCardKeyPrefix.toLatin1())))
        return;
    file.ForEachEntry(section, [&out](QByteArrayView key, QByteArrayView value) {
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
    AppendText(out, GroupIndex::kRecordName, file.SectionName(section), false);
    file.ReadRaw(section, RecordKeys(), raw);
    for (const TextField& f : TextFields()) {
        const QByteArrayView value = raw[size_t(f.index)];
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
    if (after < end && base[after] == GroupIndex::kWritten)
        region = Region(base, after + 1, end);
    return QString::fromUtf8(region);
}

} // namespace

std::optional<Field> GroupIndex::FieldOf(int code)
{
    for (const TextField& f : TextFields())
        if (f.code == code)
            return RecordFields()[size_t(f.index)].field;
    return std::nullopt;
}

GroupIndex::GroupIndex(const IniSnapshot& file, const FileSystem::FileId& id,
                       const GroupIndex* before, const std::atomic<bool>* stop,
                       const std::function<void()>* poll)
    : id_(id)
{
    // Called every few thousand records, once some are read.
    const auto stopped = [stop, poll] {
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
        const quint64 hash = qHash(file.SectionBytes(s), 0);
        from.push_back(all.size());
        hashes.push_back(hash);
        if (const auto it = reusable.constFind(hash); it != reusable.constEnd())
            all += before->RecordText(*it);
        else
            AppendRecord(all, file, s, raw);
    }
    from.push_back(all.size());
    if (all.size() >= qsizetype(UINT32_MAX))
        throw RolvikError(
            QStringLiteral("It holds 4 GB of text or more, which is too much to search."));
    const size_t n = hashes.size();
    const auto key = [&](size_t r) { return Region(all.constData(), from[r] + 1, from[r + 1]); };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // The sort of a million names takes a while too: it looks at `stop` now and then.
    size_t compared = 0;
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
    const qsizetype at = text.indexOf(static_cast<char>(code));
    if (at < 0)
        return {};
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

template <typename T> void Put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> bool Take(QByteArrayView& in, T& value)
{
    if (in.size() < qsizetype(sizeof value))
        return false;
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return true;
}

} // namespace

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
    if (!Take(in, n) || !Take(in, size) || n >= UINT32_MAX || size >= UINT32_MAX ||
        quint64(in.size()) != (n + 1) * 4 + n * 8 + size)
        return std::nullopt;
    GroupIndex index;
    index.id_ = id;
    index.starts_.resize(n + 1);
    index.hashes_.resize(n);
    std::memcpy(index.starts_.data(), in.data(), (n + 1) * 4);
    if (n > 0)
        std::memcpy(index.hashes_.data(), in.data() + (n + 1) * 4, n * 8);
    const QByteArrayView text = in.sliced(qsizetype((n + 1) * 4 + n * 8));
    if (owner) {
        index.text_ = QByteArray::fromRawData(text.data(), text.size());
        index.owner_ = std::move(owner);
    } else {
        index.text_ = text.toByteArray();
    }
    // Find walks back from a match to the byte that leads its field: every record must start
    // with one, and the records must cover the text in order.
    const auto& starts = index.starts_;
    if (starts[0] != 0 || starts[n] != size)
        return std::nullopt;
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
    for (const TextField& f : TextFields())
        layout += RecordFields()[size_t(f.index)].key.latin1() + QByteArray(1, f.code);
    for (const char c : {kRecordName, kWritten, kDigits, kCard, kCardMail})
        layout += c;
    return quint32(qHash(layout, 0));
}

BookIndex::BookIndex(DataPaths paths) : paths_(std::move(paths)) {}

void BookIndex::Refresh(const std::atomic<bool>* stop, const std::function<void()>& between)
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    // A name the page cannot open is not searched: its records could not be shown.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return !DataPaths::IsValidGroupName(n); }),
                names.end());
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
        if (!id)
            continue; // gone since the listing
        seen.insert(name);
        const auto old = groups_.find(name);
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
                read.emplace(file, *id, old != groups_.end() ? &old->second : nullptr, stop,
                             &between);
                if (stamp)
                    StoredIndex::Store(paths_, name, *stamp, *read);
            }
        } catch (const GroupIndex::Stopped&) {
            return;
        } catch (const RolvikError& e) {
            unreadable << QStringLiteral("%1: %2").arg(name, e.message());
            seen.remove(name);
        }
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

namespace
{

struct Candidate {
    int score;
    QByteArrayView key;
    int group;
    int record;
    int detail; // the lead byte of the field to show; 0 for none
};

// Whether a ranks before b.
bool Better(const Candidate& a, const Candidate& b)
{
    if (a.score != b.score)
        return a.score < b.score;
    if (const int c = CompareKeys(a.key, b.key))
        return c < 0;
    if (a.group != b.group)
        return a.group < b.group;
    return a.record < b.record;
}

// How well one word matches at `p` of a record: 0 at the start of a word of the name, 1 inside
// it, 2 at the start of a word of another field, 3 inside one; -1 where it does not count
// (in a field's written form, which its folded form before it stands for). `code` is the field.
int Tier(const char* base, qsizetype recordStart, qsizetype p, int& code)
{
    qsizetype region = p;
    while (!IsLead(base[region - 1]))
        --region;
    char lead = base[region - 1];
    if (lead == GroupIndex::kWritten)
        return -1;
    if (lead == GroupIndex::kDigits) {
        qsizetype q = region - 1;
        while (q > recordStart && !(IsLead(base[q]) && base[q] != GroupIndex::kDigits &&
                                    base[q] != GroupIndex::kWritten))
            --q;
        lead = base[q];
    }
    code = lead;
    const bool start = p == region || !SearchText::IsWordByte(base[p - 1]);
    const bool name = lead == GroupIndex::kRecordName || lead == kName;
    return (name ? 0 : 2) + (start ? 0 : 1);
}

// The record's score when every word matches and it is no worse than `bound`; -1 otherwise.
int Score(const SearchText::Query& query, const char* base, qsizetype s, qsizetype e, int bound,
          int& detail)
{
    // The names lead the record: the record name, then the Name key.
    qsizetype nameEnd = s + 1;
    while (nameEnd < e && !(IsLead(base[nameEnd]) && base[nameEnd] != kName &&
                            base[nameEnd] != GroupIndex::kWritten))
        ++nameEnd;
    int total = 0;
    int detailTier = 4;
    detail = 0;
    const auto best = [&](const AsciiSearch::Finder& finder, qsizetype from, qsizetype to, int good,
                          int& tier, int& code) {
        const QByteArrayView range(base + from, to - from);
        for (qsizetype at = finder.Find(range); at >= 0; at = finder.Find(range, at + 1)) {
            int where = 0;
            const int t = Tier(base, s, from + at, where);
            if (t >= 0 && t < tier) {
                tier = t;
                code = where;
                if (t == good)
                    return;
            }
        }
    };
    for (const SearchText::Query::Word& word : query.Words()) {
        int tier = 4, code = 0;
        best(word.finder, s, nameEnd, 0, tier, code);
        if (word.asTyped && tier > 0)
            best(*word.asTyped, s, nameEnd, 0, tier, code);
        if (tier > 1) {
            // Another field can only give a 2 or a 3.
            if (total + 2 > bound)
                return -1;
            best(word.finder, nameEnd, e, 2, tier, code);
            if (word.asTyped && tier > 2)
                best(*word.asTyped, nameEnd, e, 2, tier, code);
        }
        if (tier == 4)
            return -1;
        total += tier;
        if (total > bound)
            return -1;
        if (code != GroupIndex::kRecordName && tier < detailTier) {
            detailTier = tier;
            detail = code;
        }
    }
    return total;
}

} // namespace

Results BookIndex::Find(const SearchText::Query& query, int limit) const
{
    Results results;
    results.typed = query.Typed();
    results.unreadable = unreadable_;
    results.reading = reading_;
    if (query.IsEmpty() || limit <= 0)
        return results;
    // The longest word rules out the most records in one pass over each group.
    const auto& words = query.Words();
    const SearchText::Query::Word& longest =
        *std::max_element(words.begin(), words.end(), [](const auto& a, const auto& b) {
            return a.finder.Needle().size() < b.finder.Needle().size();
        });
    // Where a record may match next: the word found, or its form as typed.
    const auto next = [&longest](QByteArrayView text, qsizetype from) {
        const qsizetype found = longest.finder.Find(text, from);
        if (!longest.asTyped)
            return found;
        const qsizetype typed = longest.asTyped->Find(text, from);
        return found < 0 ? typed : typed < 0 ? found : std::min(found, typed);
    };
    std::vector<const GroupIndex*> groups;
    std::vector<const QString*> names;
    for (const auto& [name, index] : groups_) {
        groups.push_back(&index);
        names.push_back(&name);
    }
    std::vector<Candidate> heap; // the worst kept first
    heap.reserve(size_t(limit) + 1);
    for (int g = 0; g < int(groups.size()); ++g) {
        const GroupIndex& index = *groups[size_t(g)];
        const QByteArrayView text = index.Text();
        const char* const base = text.data();
        int r = 0;
        for (qsizetype at = next(text, 0); at >= 0;) {
            // The record holding the match.
            while (index.RecordText(r).data() + index.RecordText(r).size() <= base + at)
                ++r;
            const QByteArrayView record = index.RecordText(r);
            const qsizetype s = record.data() - base, e = s + record.size();
            Candidate c{0, Region(base, s + 1, e), g, r, 0};
            const bool full = int(heap.size()) == limit;
            // The worst score that still gets in: the kept worst's own when this record would
            // rank before it on a tie, else one less. Records come in the order of their
            // names, so once that is below 0 none after this one gets in.
            int bound = INT_MAX;
            if (full) {
                Candidate tie = c;
                tie.score = heap.front().score;
                bound = Better(tie, heap.front()) ? tie.score : tie.score - 1;
                if (bound < 0) {
                    // None after this one in the group gets in: "more" is whether any of
                    // them matches at all (a word found is not yet a record matched).
                    if (!results.more && Score(query, base, s, e, INT_MAX, c.detail) >= 0)
                        results.more = true;
                    if (results.more)
                        break;
                    at = next(text, e);
                    ++r;
                    continue;
                }
            }
            c.score = Score(query, base, s, e, bound, c.detail);
            // Beyond the limit, only a record that matches means there are more.
            if (full && !results.more &&
                (c.score >= 0 || Score(query, base, s, e, INT_MAX, c.detail) >= 0))
                results.more = true;
            if (c.score >= 0) {
                if (!full) {
                    heap.push_back(c);
                    std::push_heap(heap.begin(), heap.end(), Better);
                } else if (Better(c, heap.front())) {
                    std::pop_heap(heap.begin(), heap.end(), Better);
                    heap.back() = c;
                    std::push_heap(heap.begin(), heap.end(), Better);
                }
            }
            at = next(text, e);
            ++r;
        }
    }
    std::sort_heap(heap.begin(), heap.end(), Better);
    for (const Candidate& c : heap) {
        const GroupIndex& index = *groups[size_t(c.group)];
        Hit hit;
        hit.group = *names[size_t(c.group)];
        hit.record = index.RecordName(c.record);
        hit.score = c.score;
        hit.index = c.record;
        if (c.detail != 0) {
            hit.field = GroupIndex::FieldOf(c.detail);
            hit.more = c.detail == GroupIndex::kCard || c.detail == GroupIndex::kCardMail;
            hit.fieldText = index.FieldText(c.record, c.detail);
            // Of a record's card lines, the one that matched.
            if (hit.more)
                for (const QString& line : index.FieldTexts(c.record, c.detail))
                    if (!query.Matches(line, true).empty()) {
                        hit.fieldText = line;
                        break;
                    }
        }
        results.hits.push_back(std::move(hit));
    }
    return results;
}

size_t BookIndex::MemoryBytes() const
{
    size_t bytes = sizeof(*this);
    for (const auto& [name, index] : groups_)
        bytes += index.MemoryBytes() + size_t(name.capacity()) * 2 + 64; // the map's node
    return bytes;
}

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
    if (it == groups_.end() || hit.index < 0 || hit.index >= it->second.RecordCount())
        return {};
    const GroupIndex& index = it->second;
    const int mail = [] {
        for (const TextField& f : TextFields())
            if (RecordFields()[size_t(f.index)].field == Field::Mail)
                return int(f.code);
        return 0;
    }();
    QStringList out;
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

qint64 BookIndex::FileBytes() const
{
    qint64 bytes = 0;
    for (const auto& [name, index] : groups_)
        bytes += index.Id().size;
    return bytes;
}

} // namespace Search
