#include "core/IniData.h"
#include "core/IniFile.h"

#include "core/Error.h"
#include "core/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{

void CheckKey(const QString& path, const QString& key)
{
    if (!IniFile::CanWriteKey(key))
        throw RolvikError(ErrorKind::Refused, path,
                          QStringLiteral("\"%1\" is not a valid key name").arg(key));
}

void CheckValue(const QString& path, const QString& key, const QString& value)
{
    if (!IniFile::CanWriteValue(value))
        throw RolvikError(
            ErrorKind::Refused, path,
            QStringLiteral("the value of \"%1\" holds a line break, a NUL or half a character")
                .arg(key));
}

} // namespace

namespace Ini
{

void CheckSection(const QString& path, const QString& section)
{
    if (section.isEmpty())
        throw RolvikError(ErrorKind::Refused, path, QStringLiteral("a record needs a name"));
    if (!IniFile::CanWriteSection(section))
        throw RolvikError(ErrorKind::Refused, path,
                          QStringLiteral("the name \"%1\" holds a line break, a NUL, half a "
                                         "character or \"]\"")
                              .arg(section));
}

} // namespace Ini

namespace
{

// Line breaks would split the text into lines of their own, a NUL would cut it on reading, and
// half a character cannot be stored at all.
bool Unwritable(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0)) || TextCodec::HasLoneSurrogate(text);
}

} // namespace

bool IniFile::CanWriteSection(const QString& name)
{
    return !name.isEmpty() && !Unwritable(name) && !name.contains(QLatin1Char(']'));
}

bool IniFile::CanWriteKey(const QString& key)
{
    return !key.isEmpty() && !Unwritable(key) && !key.contains(QLatin1Char('=')) &&
           !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('['));
}

bool IniFile::CanWriteValue(const QString& value)
{
    return !Unwritable(value);
}

IniFile::Batch::Batch(const IniFile& file)
    : path_(file.FileName()), lock_(QFileInfo(file.FileName()).absolutePath()),
      base_(Ini::Load(file.FileName())), baseGeneration_(base_->generation)
{
}

namespace
{
QByteArray Joined(const std::vector<QByteArray>& lines);
}

QByteArray IniFile::Batch::Lines::Text() const
{
    return joined.isEmpty() ? Joined(lines) : joined;
}

std::vector<QByteArray>& IniFile::Batch::Lines::Editable()
{
    if (!joined.isEmpty()) {
        // Text the batch wrote, or text put back as it stood in the file, with any line ends.
        for (qsizetype at = 0; at < joined.size();) {
            qsizetype next = joined.size();
            const qsizetype end = Ini::LineEnd(joined.constData(), at, joined.size(), next);
            lines.push_back(joined.mid(at, end - at));
            at = next;
        }
        joined.clear();
    }
    return lines;
}

IniFile::Batch::Lines* IniFile::Batch::Find(const QByteArray& folded)
{
    // Sections this batch already holds first: a record's keys are written one after another.
    bool erased = false;
    for (auto& [idx, lines] : edited_) {
        if (lines.folded == folded) {
            if (!lines.erased)
                return &lines;
            erased = true;
        }
    }
    if (const auto at = addedAt_.constFind(folded); at != addedAt_.cend())
        return &added_[*at];
    if (erased)
        return nullptr;
    const int idx = base_->FindForWrite(folded);
    if (idx < 0)
        return nullptr;
    const auto& s = base_->sections[static_cast<size_t>(idx)];
    return &edited_.emplace(idx, Lines{folded, Ini::SplitLines(base_->bytes, s.headerBegin, s.end)})
                .first->second;
}

IniFile::Batch::Lines& IniFile::Batch::FindOrAdd(const QString& section, const QByteArray& folded)
{
    if (Lines* lines = Find(folded))
        return *lines;
    added_.push_back(Lines{folded, {'[' + TextCodec::Encode(section) + ']'}});
    addedAt_.insert(folded, added_.size() - 1);
    return added_.back();
}

void IniFile::Batch::WriteString(const QString& sectionName, const QString& keyName,
                                 const QString& value)
{
    // Names are trimmed of blanks, as Windows trims what a caller passes.
    const QString section = Ini::TrimBlanks(sectionName);
    const QString key = Ini::TrimBlanks(keyName);
    Ini::CheckSection(path_, section);
    CheckKey(path_, key);
    CheckValue(path_, key, value);
    Lines& sec = FindOrAdd(section, TextCodec::FoldCase(section));
    const QByteArray foldedKey = TextCodec::FoldCase(key);
    const QByteArray encodedValue = TextCodec::Encode(value);
    auto& lines = sec.Editable();
    size_t lastFilled = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        Ini::Entry e;
        if (Ini::ParseEntry(line.constData(), line.size(), e) &&
            Ini::KeyEquals(line.constData() + e.keyOff, e.keyLen, foldedKey)) {
            // In place, keeping the key's spelling as it stands.
            lines[i] = line.mid(e.keyOff, e.keyLen) + '=' + encodedValue;
            dirty_ = true;
            return;
        }
        if (!line.trimmed().isEmpty())
            lastFilled = i;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled) + 1,
                 TextCodec::Encode(key) + '=' + encodedValue);
    dirty_ = true;
}

void IniFile::Batch::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::Batch::DeleteKey(const QString& sectionName, const QString& keyName)
{
    const QString section = Ini::TrimBlanks(sectionName);
    const QString key = Ini::TrimBlanks(keyName);
    if (section.isEmpty())
        return;
    Lines* sec = Find(TextCodec::FoldCase(section));
    if (!sec)
        return;
    const QByteArray foldedKey = TextCodec::FoldCase(key);
    // Every line of the key goes, so that a duplicate behind it cannot take its place.
    auto& lines = sec->Editable();
    for (size_t i = lines.size(); i-- > 1;) {
        Ini::Entry e;
        if (Ini::ParseEntry(lines[i].constData(), lines[i].size(), e) &&
            Ini::KeyEquals(lines[i].constData() + e.keyOff, e.keyLen, foldedKey)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            dirty_ = true;
        }
    }
}

void IniFile::Batch::EraseSection(const QString& sectionName)
{
    const QString section = Ini::TrimBlanks(sectionName);
    if (section.isEmpty())
        return;
    EraseFolded(TextCodec::FoldCase(section));
}

void IniFile::Batch::EraseFolded(const QByteArray& folded)
{
    // Every section of that name goes: a hidden duplicate must not come back as the record.
    for (int i : base_->FindAll(folded)) {
        Lines& lines = edited_[i];
        if (!lines.erased || lines.folded != folded) {
            lines.folded = folded;
            lines.erased = true;
            lines.lines.clear();
            lines.joined.clear();
            dirty_ = true;
        }
    }
    if (addedAt_.contains(folded)) {
        std::erase_if(added_, [&folded](const Lines& lines) { return lines.folded == folded; });
        addedAt_.clear();
        for (size_t i = 0; i < added_.size(); ++i)
            addedAt_.insert(added_[i].folded, i);
        dirty_ = true;
    }
}

void IniFile::Batch::Reserve(size_t sections)
{
    added_.reserve(added_.size() + sections);
    addedAt_.reserve(qsizetype(added_.size() + sections));
}

void IniFile::Batch::WriteSection(const QString& sectionName,
                                  const std::vector<std::pair<QString, QString>>& entries)
{
    thread_local QByteArray text;
    text.resize(0); // keeps its memory, unlike clear()
    for (const auto& [keyName, value] : entries) {
        const QString key = Ini::TrimBlanks(keyName);
        CheckKey(path_, key);
        CheckValue(path_, key, value);
        TextCodec::AppendEncoded(text, key);
        text += '=';
        TextCodec::AppendEncoded(text, value);
        text += "\r\n";
    }
    WriteSectionText(sectionName, text);
}

void IniFile::Batch::WriteSectionText(const QString& sectionName, QByteArrayView entries)
{
    const QString section = Ini::TrimBlanks(sectionName);
    Ini::CheckSection(path_, section);
    // Built at its exact size: a section held a while is held without slack.
    Lines lines{TextCodec::FoldCase(section), {}};
    const QByteArray name = TextCodec::Encode(section);
    lines.joined.reserve(name.size() + 4 + entries.size());
    lines.joined.append('[').append(name).append("]\r\n").append(entries);
    EraseFolded(lines.folded);
    added_.push_back(std::move(lines));
    addedAt_.insert(added_.back().folded, added_.size() - 1);
    dirty_ = true;
}

namespace
{

// One stretch of the new file: bytes kept from the old one, or text the batch wrote.
struct Segment {
    qsizetype from = 0, to = 0; // kept: [from, to) of the old bytes
    QByteArray text;            // written, when `kept` is false
    bool kept = true;
    int firstSection = 0, endSection = 0; // kept: the old sections it holds
    int edited = -1;                      // written: the old section it replaces, if any
};

QByteArray Joined(const std::vector<QByteArray>& lines)
{
    qsizetype size = 0;
    for (const QByteArray& line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

qsizetype SizeOf(const Segment& segment)
{
    return segment.kept ? segment.to - segment.from : segment.text.size();
}

} // namespace

// The new file as stretches of the old one and the sections the batch wrote.
struct IniFile::Batch::Plan {
    std::vector<Segment> segments;
    qsizetype total = 0;
    // A header line that ended the kept text (with a lone CR or with nothing) is ended by the
    // line end added before the new sections: its body starts after it.
    qsizetype endedAt = -1, lineEndAdded = 0;

    std::vector<FileSystem::Piece> Pieces(const FileSystem::Buffer& old) const
    {
        std::vector<FileSystem::Piece> pieces;
        pieces.reserve(segments.size());
        for (const Segment& segment : segments)
            pieces.push_back(
                segment.kept
                    ? FileSystem::Piece{old.constData() + segment.from, segment.to - segment.from}
                    : FileSystem::Piece{segment.text.constData(), segment.text.size()});
        return pieces;
    }
};

namespace
{

// Turns the bytes of a parse that nobody else holds into those of the new file: the kept
// stretches move to their new places without a second copy of the file, so a save never holds
// two copies of a large file.
class InPlaceEdit
{
  public:
    // Null unless the caller's pointer is the parse's only holder: a reader holding it would
    // see its bytes move.
    static std::optional<InPlaceEdit> Of(const std::shared_ptr<const IniData>& data)
    {
        if (IniData* sole = Ini::SoleHolder(data))
            return InPlaceEdit(*sole);
        return std::nullopt;
    }

    // Those moving left go in file order, those moving right in reverse order, so that none
    // overwrites another before it has moved; then the written text goes between them.
    FileSystem::Buffer Apply(const std::vector<Segment>& plan, qsizetype total) &&
    {
        FileSystem::Buffer bytes = std::move(data_.bytes);
        bytes.resize(std::max(bytes.size(), total));
        std::vector<qsizetype> at(plan.size());
        qsizetype pos = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            at[i] = pos;
            pos += SizeOf(plan[i]);
        }
        auto move = [&](size_t i) {
            if (at[i] != plan[i].from)
                std::memmove(bytes.data() + at[i], bytes.constData() + plan[i].from,
                             static_cast<size_t>(plan[i].to - plan[i].from));
        };
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].kept && at[i] < plan[i].from)
                move(i);
        for (size_t i = plan.size(); i-- > 0;)
            if (plan[i].kept && at[i] > plan[i].from)
                move(i);
        for (size_t i = 0; i < plan.size(); ++i)
            if (!plan[i].kept && !plan[i].text.isEmpty())
                std::memcpy(bytes.data() + at[i], plan[i].text.constData(),
                            static_cast<size_t>(plan[i].text.size()));
        bytes.resize(total);
        return bytes;
    }

  private:
    explicit InPlaceEdit(IniData& data) : data_(data) {}
    IniData& data_;
};

template <typename Bytes>
Bytes Copied(const std::vector<FileSystem::Piece>& pieces, qsizetype total)
{
    Bytes bytes;
    bytes.resize(total);
    qsizetype at = 0;
    for (const FileSystem::Piece& piece : pieces) {
        if (piece.size > 0)
            std::memcpy(bytes.data() + at, piece.data, static_cast<size_t>(piece.size));
        at += piece.size;
    }
    return bytes;
}

} // namespace

IniFile::Batch::Plan IniFile::Batch::PlanFile() const
{
    const FileSystem::Buffer& in = base_->bytes;
    Plan plan;
    std::vector<Segment>& segments = plan.segments;
    qsizetype pos = 0;
    int nextSection = 0;
    auto keep = [&](qsizetype to, int endSection) {
        if (to > pos)
            segments.push_back({pos, to, {}, true, nextSection, endSection});
    };
    auto edited = edited_.begin();
    auto inserted = inserted_.begin();
    while (edited != edited_.end() || inserted != inserted_.end()) {
        const bool insertHere = inserted != inserted_.end() &&
                                (edited == edited_.end() || inserted->first <= edited->first);
        const int idx = insertHere ? inserted->first : edited->first;
        const auto& s = base_->sections[static_cast<size_t>(idx)];
        keep(s.headerBegin, idx);
        if (insertHere) {
            for (const Lines& lines : (inserted++)->second)
                segments.push_back({0, 0, lines.joined, false});
            pos = std::max(pos, s.headerBegin);
            nextSection = std::max(nextSection, idx);
            continue;
        }
        if (!edited->second.erased)
            segments.push_back({0, 0, edited->second.Text(), false, 0, 0, idx});
        ++edited;
        pos = s.end;
        nextSection = idx + 1;
    }
    keep(in.size(), static_cast<int>(base_->sections.size()));
    if (!added_.empty()) {
        // End the last line first; a lone CR there becomes its CR LF. Any other last byte,
        // a NUL among them (what a crash leaves at the end of a file), needs a whole line end.
        std::optional<char> last;
        for (auto it = segments.rbegin(); it != segments.rend() && !last; ++it)
            if (SizeOf(*it) > 0) {
                last = it->kept ? in.constData()[it->to - 1] : it->text.back();
                if (it->kept)
                    plan.endedAt = it->to;
            }
        QByteArray end = !last || *last == '\n' ? QByteArray()
                         : *last == '\r'        ? QByteArray("\n")
                                                : QByteArray("\r\n");
        plan.lineEndAdded = end.size();
        if (!end.isEmpty())
            segments.push_back({0, 0, std::move(end), false});
        // Each new section as a piece of its own, its text shared, not copied: an import's
        // hundred thousand sections would otherwise be held twice while the file is written.
        segments.reserve(segments.size() + added_.size());
        for (const Lines& lines : added_)
            if (QByteArray text = lines.Text(); !text.isEmpty())
                segments.push_back({0, 0, std::move(text), false});
    }
    for (const Segment& segment : segments)
        plan.total += SizeOf(segment);
    return plan;
}

FileSystem::FileId
IniFile::Batch::WriteFile(const Plan& plan,
                          const std::function<void(const FileSystem::FileId&)>& beforeRename) const
{
    const std::vector<FileSystem::Piece> pieces = plan.Pieces(base_->bytes);
    FileSystem::FileId written;
    if (base_->utf16) {
        // A UTF-16 file is written back as UTF-16.
        const QByteArray utf16 = TextCodec::EncodeUtf16File(Copied<QByteArray>(pieces, plan.total));
        written =
            FileSystem::Write(path_, {{utf16.constData(), utf16.size()}}, beforeRename, identify_);
    } else {
        written = FileSystem::Write(path_, pieces, beforeRename, identify_);
    }
    // The next write of a group also clears what a killed write of it left behind.
    FileSystem::RemoveLeftovers(QFileInfo(path_).absolutePath(), QFileInfo(path_).fileName());
    return written;
}

std::shared_ptr<IniData> IniFile::Batch::RebuildParse(const Plan& plan)
{
    auto next = std::make_shared<IniData>();
    next->generation = Ini::NextGeneration();
    next->utf16 = base_->utf16;
    if (std::optional<InPlaceEdit> edit = InPlaceEdit::Of(base_))
        next->bytes = std::move(*edit).Apply(plan.segments, plan.total);
    else
        next->bytes = Copied<FileSystem::Buffer>(plan.Pieces(base_->bytes), plan.total);
    // Sections: those of kept stretches move with them, those of written text are found in it.
    next->sections.reserve(base_->sections.size() + added_.size());
    std::vector<int> newOf(base_->sections.size(), -1);
    qsizetype at = 0;
    for (const Segment& segment : plan.segments) {
        if (segment.kept) {
            const qsizetype delta = at - segment.from;
            for (int i = segment.firstSection; i < segment.endSection; ++i) {
                IniData::Section s = base_->sections[static_cast<size_t>(i)];
                s.headerBegin += delta;
                s.bodyBegin += delta + (s.bodyBegin == plan.endedAt ? plan.lineEndAdded : 0);
                s.nameOff += delta;
                newOf[static_cast<size_t>(i)] = static_cast<int>(next->sections.size());
                next->sections.push_back(s);
            }
        } else {
            const size_t before = next->sections.size();
            Ini::IndexSections(*next, at, at + segment.text.size());
            // An edited section keeps its header line, so it keeps its name.
            if (segment.edited >= 0 && next->sections.size() > before)
                newOf[static_cast<size_t>(segment.edited)] = static_cast<int>(before);
        }
        at += SizeOf(segment);
    }
    for (size_t i = 0; i + 1 < next->sections.size(); ++i)
        next->sections[i].end = next->sections[i + 1].headerBegin;
    if (!next->sections.empty())
        next->sections.back().end = plan.total;
    // The name index is read from the old parse's table, which an in-place edit leaves alone;
    // text put back may hold new sections anywhere, which only a fresh index finds.
    if (!putBack_)
        next->CarryIndex(*base_, newOf);
    return next;
}

void IniFile::Batch::Commit(const std::function<void(const FileSystem::FileId&)>& beforeRename)
{
    if (!dirty_)
        return;
    const Plan plan = PlanFile();
    // The cache lets go of the old parse first: when this batch is then its only holder, its
    // memory becomes the new parse.
    Ini::Forget(path_);
    const FileSystem::FileId written = WriteFile(plan, beforeRename);
    // The next operation (loading the record, the next save) reads the new file from memory.
    std::shared_ptr<IniData> next = RebuildParse(plan);
    if (!base_->utf16)
        next->content = written.content; // the next save's history starts from it
    baseGeneration_ = base_->generation;
    base_ = std::move(next);
    Ini::Remember(path_, written, base_);
    edited_.clear();
    inserted_.clear();
    added_.clear();
    addedAt_.clear();
    dirty_ = false;
    putBack_ = false;
}

quint64 IniFile::Batch::Generation() const
{
    return base_->generation;
}

std::optional<FileSystem::Content> IniFile::Batch::BaseContent() const
{
    return base_->content;
}
