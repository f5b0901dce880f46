/*
 * Reads INI values straight from the bytes of a parsed file and turns single writes into batches.
 * A snapshot shares a constant parse that holds the sections' offsets; keys are looked for only
 * when a value is asked for. A read folds the section name, finds its index, then scans the bytes
 * between that section's offsets, and the result stays a view into the parse until it is decoded.
 * Key names are folded once, in IniKey or IniKeySet, so a pass over many sections need not repeat
 * it. IniFile takes a snapshot for each read and commits one batch for each write.
 */
#include "core/IniFile.h"
#include "core/Words.h"

#include "core/IniData.h"
#include "core/Log.h"
#include "core/TextCodec.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// The other methods dereference data_ without a test, so an empty snapshot needs a real parse
// object and not a null pointer.
IniSnapshot::IniSnapshot() : data_(Ini::EmptyData()) {}

// The pointer must not be null. Views handed out by the snapshot point into this parse and last
// only while some owner still holds it.
IniSnapshot::IniSnapshot(std::shared_ptr<const IniData> data) : data_(std::move(data)) {}

QStringList IniSnapshot::ReadSections() const
{
    // Room is made for every section, though repeated and unnamed ones are left out: sections A,
    // B, A give the two names A, B.
    QStringList names;
    names.reserve(static_cast<qsizetype>(data_->sections.size()));
    for (size_t i = 0; i < data_->sections.size(); ++i) {
        const auto& s = data_->sections[i];
        // An empty name is never a record; it would hide the records after it on Windows.
        if (s.nameLen > 0 && data_->FirstOfName(static_cast<int>(i)) == static_cast<int>(i))
            names.append(data_->Name(s));
    }
    return names;
}

bool IniSnapshot::SectionExists(const QString& section) const
{
    return IndexOf(section) >= 0;
}

quint64 IniSnapshot::Generation() const
{
    return data_->generation;
}

// Goes from the coarse to the fine, each step relying on the one before: offsets are compared only
// once the bytes agree, and indexes are shared only once the counts do. The generation is not
// compared, so two separate parses of the same content can be equal.
QString IniSnapshot::DifferenceFrom(const IniSnapshot& other) const
{
    const IniData& a = *data_;
    const IniData& b = *other.data_;
    if (a.utf16 != b.utf16)
        return QStringLiteral("encoding");
    if (a.bytes.size() != b.bytes.size() ||
        (a.bytes.size() > 0 &&
         std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(a.bytes.size())) != 0))
        return QStringLiteral("bytes");
    if (a.sections.size() != b.sections.size())
        return QStringLiteral("%1 sections, not %2").arg(a.sections.size()).arg(b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i) {
        const IniData::Section &x = a.sections[i], &y = b.sections[i];
        if (x.headerBegin != y.headerBegin || x.bodyBegin != y.bodyBegin || x.end != y.end ||
            x.nameOff != y.nameOff || x.nameLen != y.nameLen)
            return QStringLiteral("section %1 lies elsewhere: header %2/%3, body %4/%5, end %6/%7, "
                                  "name %8+%9/%10+%11")
                .arg(i)
                .arg(x.headerBegin)
                .arg(y.headerBegin)
                .arg(x.bodyBegin)
                .arg(y.bodyBegin)
                .arg(x.end)
                .arg(y.end)
                .arg(x.nameOff)
                .arg(x.nameLen)
                .arg(y.nameOff)
                .arg(y.nameLen);
        const int n = static_cast<int>(i);
        if (a.FirstOfName(n) != b.FirstOfName(n))
            return QStringLiteral("section %1 is taken for another of its name").arg(i);
        if (x.nameLen > 0) {
            // The name is taken from one side only: bytes and offsets were found equal above, so
            // the other side would give the same name.
            const QByteArray folded = TextCodec::FoldCase(a.Name(x));
            if (a.Find(folded) != b.Find(folded))
                return QStringLiteral("section %1 is found elsewhere by its name").arg(i);
        }
    }
    return {};
}

int IniSnapshot::SectionCount() const
{
    return static_cast<int>(data_->sections.size());
}

// Trims and folds the name before the lookup, so the caller may pass it with blanks around it or
// in other letter case. The result is an index into the sections of this parse and means nothing
// in another one.
int IniSnapshot::IndexOf(const QString& section) const
{
    return data_->sections.empty() || section.isEmpty()
               ? -1
               : data_->Find(TextCodec::FoldCase(Ini::TrimBlanks(section)));
}

// The index is not checked here, nor in the other methods that take a position, Prefetch aside: it
// must lie from 0 to SectionCount() - 1.
bool IniSnapshot::IsListed(int section) const
{
    return data_->sections[static_cast<size_t>(section)].nameLen > 0 &&
           data_->FirstOfName(section) == section;
}

QString IniSnapshot::SectionName(int section) const
{
    return data_->Name(data_->sections[static_cast<size_t>(section)]);
}

QByteArrayView IniSnapshot::SectionNameBytes(int section) const
{
    const auto& s = data_->sections[static_cast<size_t>(section)];
    return QByteArrayView(data_->bytes.constData() + s.nameOff, s.nameLen);
}

QString IniSnapshot::ReadString(const QString& section, const QString& key,
                                const QString& def) const
{
    // A missing section returns the default before the key is folded. Callers that read one key
    // from many sections save that folding by keeping an IniKey and using positions.
    const int idx = IndexOf(section);
    return idx < 0 ? def : ReadString(idx, IniKey(key), def);
}

QString IniSnapshot::ReadString(int section, const IniKey& key, const QString& def) const
{
    // A null pointer means the key is missing, while a length of 0 with a real pointer means an
    // empty value. So "Name=" gives an empty string and not the default.
    const QByteArrayView value = ReadRaw(section, key);
    return value.data() ? TextCodec::Decode(value.data(), value.size()) : def;
}

// Two ways to the same answer: a byte search when the key has a finder, otherwise a scan line by
// line. Both must accept the same lines, since the caller cannot tell which one ran.
QByteArrayView IniSnapshot::ReadRaw(int section, const IniKey& key) const
{
    const auto& s = data_->sections[static_cast<size_t>(section)];
    const char* const base = data_->bytes.constData();
    const char* const stop = base + s.end;
    // The first line of the key met is the one that counts.
    if (key.finder) {
        // Where the key's letters stand at the start of a line (after blanks), that line is
        // read; elsewhere (in a value, after ";") they are passed over.
        const QByteArrayView body(base + s.bodyBegin, s.end - s.bodyBegin);
        for (qsizetype at = key.finder->Find(body); at >= 0; at = key.finder->Find(body, at + 1)) {
            // The hit may follow blanks, so step back over them to where the line would start. In
            // "  Name=x" the hit at offset 2 goes back to 0.
            qsizetype line = at;
            while (line > 0 && Ini::IsBlank(body[line - 1]))
                --line;
            if (line > 0 && body[line - 1] != '\n' && body[line - 1] != '\r')
                continue;
            bool entry;
            Ini::Entry e;
            // The letters may be only the front of a longer key: a search for "Name" also stops at
            // "NameLong=1". Scanning the line gives the whole key, which KeyEquals then refuses.
            Ini::ScanLine(body.data() + line, stop, entry, e);
            if (entry && Ini::KeyEquals(body.data() + line + e.keyOff, e.keyLen, key.folded))
                return QByteArrayView(body.data() + line + e.valOff, e.valLen);
        }
        return {};
    }
    // The cast to unsigned char has to come before the test: where char is signed, a byte such as
    // 0xC3 would be negative and pass for ASCII.
    const auto first = key.folded.isEmpty() ? 0 : static_cast<unsigned char>(key.folded[0]);
    const char keyStart = first < 0x80 ? static_cast<char>(first) : 0;
    for (const char* line = base + s.bodyBegin; line < stop;) {
        bool entry;
        Ini::Entry e;
        const char* const next = Ini::ScanLine(line, stop, entry, e, keyStart);
        if (entry && Ini::KeyEquals(line + e.keyOff, e.keyLen, key.folded))
            return QByteArrayView(line + e.valOff, e.valLen);
        line = next;
    }
    return {};
}

QByteArrayView IniSnapshot::Bytes() const
{
    return QByteArrayView(data_->bytes.constData(), data_->bytes.size());
}

// Only the upper end is tested, so a loop may ask for i + 4 near the end of the file. The index
// must not be negative.
void IniSnapshot::Prefetch(int section) const
{
    if (section < SectionCount())
        __builtin_prefetch(data_->bytes.constData() +
                           data_->sections[static_cast<size_t>(section)].bodyBegin);
}

QByteArrayView IniSnapshot::SectionBytes(int section) const
{
    const auto& s = data_->sections[static_cast<size_t>(section)];
    return QByteArrayView(data_->bytes.constData() + s.headerBegin, s.end - s.headerBegin);
}

std::vector<std::pair<QString, QString>> IniSnapshot::ReadEntries(int section) const
{
    std::vector<std::pair<QString, QString>> entries;
    ForEachEntry(section, [&entries](QByteArrayView key, QByteArrayView value) {
        entries.emplace_back(TextCodec::Decode(key.data(), key.size()),
                             TextCodec::Decode(value.data(), value.size()));
    });
    return entries;
}

void IniSnapshot::ForEachEntry(
    int section, const std::function<void(QByteArrayView key, QByteArrayView value)>& fn) const
{
    const auto& s = data_->sections[static_cast<size_t>(section)];
    // The public callback returns nothing and so cannot stop the walk; the wrapper answers true
    // for each entry to keep it going.
    Ini::ForEachFirstEntry(data_->bytes.constData(), s.bodyBegin, s.end,
                           [&fn](QByteArrayView key, QByteArrayView value) {
                               fn(key, value);
                               return true;
                           });
}

void IniSnapshot::ReadStrings(int section, const IniKeySet& keys,
                              std::vector<QString>& values) const
{
    // Kept per thread so that reading many sections reuses one allocation. Its views are decoded
    // before this method returns and are not used afterwards.
    thread_local std::vector<QByteArrayView> raw;
    ReadRaw(section, keys, raw);
    values.assign(keys.size(), QString());
    for (size_t k = 0; k < keys.size(); ++k)
        if (raw[k].data())
            values[k] = TextCodec::Decode(raw[k].data(), raw[k].size());
}

// Fills values by key position in one pass and stops as soon as nothing is left to find. The
// vector is reset first, so results of an earlier section cannot leak into this one.
void IniSnapshot::ReadRaw(
    int section, const IniKeySet& keys, std::vector<QByteArrayView>& values,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& others) const
{
    values.assign(keys.size(), QByteArrayView());
    // Counts the distinct, non-empty keys still to be found. For Name, Rank, Name it starts at 2,
    // and the scan ends once both have been met.
    size_t left = 0;
    for (size_t k = 0; k < keys.size(); ++k)
        left += keys.FirstOf(k) == int(k) && !keys[k].folded.isEmpty();
    if (others)
        left = std::numeric_limits<size_t>::max(); // every line is wanted
    const auto& s = data_->sections[static_cast<size_t>(section)];
    const char* const stop = data_->bytes.constData() + s.end;
    // The first line of a key is the one every reader sees: a later line of a key already
    // found is passed over, which is all a reader of many keys needs of the first-line rule.
    for (const char* line = data_->bytes.constData() + s.bodyBegin; line < stop && left > 0;) {
        bool entry;
        Ini::Entry e;
        const char* const next = Ini::ScanLine(line, stop, entry, e);
        if (entry) {
            const QByteArrayView value(line + e.valOff, e.valLen);
            if (const int k = keys.Find(line + e.keyOff, e.keyLen); k < 0) {
                if (others)
                    others(QByteArrayView(line + e.keyOff, e.keyLen), value);
            } else if (!values[size_t(k)].data()) {
                // An empty value also has a non-null pointer, so it counts as found and a later
                // line of the same key cannot replace it.
                values[size_t(k)] = value;
                --left;
            }
        }
        line = next;
    }
    // Find gives only the first position of a repeated key, so the repeats are still null here and
    // take their value once the scan is over.
    for (size_t k = 0; k < keys.size(); ++k)
        if (const int f = keys.FirstOf(k); f != int(k))
            values[k] = values[size_t(f)];
}

// Builds chained buckets for short ASCII keys and a plain list of all distinct keys. Positions in
// the chains are qint16 with -1 as the end, so the set must hold no more than 32768 keys.
IniKeySet::IniKeySet(std::vector<IniKey> keys, bool asciiOnly)
    : keys_(std::move(keys)), asciiOnly_(asciiOnly)
{
    head_.fill(-1);
    next_.assign(keys_.size(), -1);
    words_.resize(keys_.size());
    first_.resize(keys_.size());
    for (size_t k = 0; k < keys_.size(); ++k) {
        const QByteArray& folded = keys_[k].folded;
        first_[k] = int(std::find_if(keys_.begin(), keys_.begin() + qsizetype(k),
                                     [&](const IniKey& e) { return e.folded == folded; }) -
                        keys_.begin());
        // Each key stands once in the lookups: no two of them can match one key in the file.
        if (first_[k] != int(k) || folded.isEmpty())
            continue;
        // This comes before the test for short ASCII keys, because the long keys and those beyond
        // ASCII are found through this list alone.
        all_.push_back(int(k));
        // A folded key beyond ASCII is only ever met by a key beyond ASCII in the file, and a
        // long one is found by comparing it.
        if (!AsciiSearch::IsAscii(folded) || folded.size() > 16)
            continue;
        const qsizetype n = folded.size();
        words_[k] = {Words::LoadPadded(folded.constData(), std::min<qsizetype>(n, 8)),
                     n > 8 ? Words::LoadPadded(folded.constData() + 8, n - 8) : 0};
        // The first byte is below 128 here, which keeps the bucket inside the table. For "name", n
        // is 110 and the length 4, so the bucket is 110 * 16 + 4 = 1764. A length of 16 counts as
        // 0, which no stored key has.
        const int b = Bucket(static_cast<unsigned char>(folded[0]), folded.size());
        // The new key goes to the front of its chain. The order within a chain does not matter, as
        // no two keys there are equal.
        next_[k] = head_[size_t(b)];
        head_[size_t(b)] = qint16(k);
    }
}

int IniKeySet::Find(const char* key, qsizetype size) const
{
    if (size == 0)
        return -1;
    // A key of up to 16 bytes is two words, lowered and compared whole.
    if (size <= 16) {
        const qsizetype head = std::min<qsizetype>(size, 8);
        quint64 w0 = Words::LoadPadded(key, head);
        quint64 w1 = size > 8 ? Words::LoadPadded(key + 8, size - 8) : 0;
        // Tests the top bit of all 16 bytes at once. One byte beyond ASCII sends the key to the
        // slower comparison below, since lowering ASCII letters is not enough to fold it.
        if (((w0 | w1) & Words::Repeated(char(0x80))) == 0) {
            w0 = Words::LowerAscii(w0);
            w1 = Words::LowerAscii(w1);
            // The low byte of w0 must be the key's first letter, as the constructor chose the
            // bucket by that letter. Lowering has to come first, or "Name" would look under N and
            // miss.
            for (int k = head_[size_t(Bucket(static_cast<unsigned char>(w0), size))]; k >= 0;
                 k = next_[size_t(k)]) {
                const KeyWords& w = words_[size_t(k)];
                if (w.w0 == w0 && w.w1 == w1 && keys_[size_t(k)].folded.size() == size)
                    return k;
            }
            // The list need not be tried: a short ASCII key cannot equal a longer one, nor one
            // beyond ASCII.
            return -1;
        }
    }
    // A key beyond ASCII may fold to another length and to any first letter; a long one is
    // rare enough to be compared with each.
    if (asciiOnly_ && !AsciiSearch::IsAscii(QByteArrayView(key, size)))
        return -1;
    // What gets here is longer than 16 bytes or, unless asciiOnly_ is set, holds a byte beyond
    // ASCII.
    for (const int k : all_)
        if (Ini::KeyEquals(key, size, keys_[size_t(k)].folded))
            return k;
    return -1;
}

int IniSnapshot::ReadInteger(const QString& section, const QString& key, int def) const
{
    const int idx = IndexOf(section);
    return idx < 0 ? def : ReadInteger(idx, IniKey(key), def);
}

int IniSnapshot::ReadInteger(int section, const IniKey& key, int def) const
{
    int value;
    // A missing key reads as a null string, which ParseInteger refuses like any other text that is
    // no number, so both cases end in the default.
    return IniFile::ParseInteger(ReadString(section, key, QString()), value) ? value : def;
}

IniKey::IniKey(const QString& key) : folded(TextCodec::FoldCase(Ini::TrimBlanks(key)))
{
    // Without a finder, ReadRaw reads line by line. That is needed where a spelling beyond ASCII
    // folds to the same key, because a search for the ASCII letters would pass over it.
    if (!folded.isEmpty() && AsciiSearch::IsAscii(folded) && !AsciiSearch::HasTwin(folded))
        finder.emplace(folded);
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

void IniFile::DropCache()
{
    // Snapshots already taken stay valid, as each shares ownership of its parse.
    Ini::DropAll();
}

QString IniFile::TrimName(const QString& name)
{
    return Ini::TrimBlanks(name);
}

quint64 IniFile::ParseCount()
{
    return Ini::ParseCounter().load(std::memory_order_relaxed);
}

IniSnapshot IniFile::Snapshot() const
{
    // Two calls can give different parses when the file changes in between, so values that must
    // agree have to be read from one snapshot.
    return IniSnapshot(Ini::Load(path_));
}

bool IniFile::Holds(const IniSnapshot& snapshot) const
{
    return Ini::IsCurrent(path_, snapshot.data_.get());
}

void IniFile::ReadSections(QStringList& list) const
{
    list = ReadSections();
}

QStringList IniFile::ReadSections() const
{
    return Snapshot().ReadSections();
}

bool IniFile::SectionExists(const QString& section) const
{
    return Snapshot().SectionExists(section);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return Snapshot().ReadString(section, key, def);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return Snapshot().ReadInteger(section, key, def);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // The batch locks the folder until this method ends. Edits live in memory until Commit, and a
    // failure in any of the three steps goes to the caller.
    Batch batch(*this);
    batch.WriteString(section, key, value);
    batch.Commit();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

void IniFile::DeleteKey(const QString& section, const QString& key) noexcept
{
    // Building the batch and committing can throw as well, so both stand inside the try: an
    // exception leaving a noexcept function would end the program.
    try {
        Batch batch(*this);
        batch.DeleteKey(section, key);
        batch.Commit();
    } catch (...) {
        // A key that cannot be deleted stays; deleting never reports a failure.
        qCDebug(lcStore) << "the key" << key << "of" << section << "stays:" << CurrentFailure();
    }
}

void IniFile::EraseSection(const QString& section)
{
    Batch batch(*this);
    batch.EraseSection(section);
    batch.Commit();
}

// Takes decimal text with an optional sign, or "0x" and hex digits without one. On false, value is
// left untouched, so callers must not read it then.
bool IniFile::ParseInteger(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        const QStringView digits = QStringView(text).mid(2);
        // The digits are checked one by one because toULongLong skips blanks around a number: "0x
        // 1F" would otherwise read as 31.
        for (QChar c : digits)
            if (!c.isDigit() &&
                !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        value = static_cast<int>(static_cast<quint32>(v)); // 0xFFFFFFFF reads as -1
        return true;
    }
    // Blanks are refused here for the same reason. A lone "-" passes this loop, but toLongLong
    // then reports failure.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    const qlonglong v = text.toLongLong(&ok, 10);
    // Decimal text must fit the signed range, so 2147483648 is refused, though 0x80000000, the
    // same number in hex, reads as -2147483648.
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool IniFile::ParsePlainInteger(QByteArrayView text, int& value)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = text.sliced(negative ? 1 : 0);
    // Nine digits give at most 999999999, below INT_MAX, so the sum below cannot overflow. A "-"
    // with nothing after it fails as empty.
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        // "152" builds up as 1, 15, 152.
        n = n * 10 + (c - '0');
    }
    value = negative ? -n : n;
    return true;
}

QString IniFile::FormatFloat(double value)
{
    // Fifteen significant digits keep 0.1 as "0.1", where seventeen would write
    // 0.10000000000000001. Very large or small values take an exponent, such as 1e+20.
    return QString::number(value, 'g', 15);
}
