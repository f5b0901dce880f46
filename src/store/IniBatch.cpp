/*
 * Collects changes to an INI file in memory and writes them out as one new file. The constructor
 * takes a lock on the file's folder and loads a parse, base_, which the edits leave untouched. A
 * section of the file that is changed gets a copy of its lines in edited_, under its index in
 * base_, while new or wholly rewritten sections wait in added_, with addedAt_ mapping folded names
 * to places there. Commit merges the three into one text, writes it and makes its parse the new
 * base_. Without a call to Commit nothing reaches the file.
 */
#include "store/IniData.h"
#include "store/IniFile.h"

#include "store/Error.h"
#include "store/TextCodec.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString DisplayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Line breaks would split the text into lines of their own, a NUL would cut it on reading, and
// half a character cannot be stored at all.
bool Unwritable(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0)) || TextCodec::HasLoneSurrogate(text);
}

void CheckSection(const QString& path, const QString& section)
{
    // Callers trim the name first, so one made of blanks alone is refused here as empty.
    if (section.isEmpty())
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": a record needs a name.")
                              .arg(DisplayPath(path)));
    if (Unwritable(section) || section.contains(QLatin1Char(']')))
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": the name \"%2\" holds a line "
                                         "break, a NUL, half a character or \"]\".")
                              .arg(DisplayPath(path), section));
}

void CheckKey(const QString& path, const QString& key)
{
    // A "=" would end the key early when the line is read back, and a leading ";" or "[" would
    // make the line a comment or a section header.
    if (key.isEmpty() || Unwritable(key) || key.contains(QLatin1Char('=')) ||
        key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('[')))
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": \"%2\" is not a valid key name.")
                              .arg(DisplayPath(path), key));
}

void CheckValue(const QString& path, const QString& key, const QString& value)
{
    if (Unwritable(value))
        throw RolvikError(QStringLiteral("Cannot write to \"%1\": the value of \"%2\" holds a "
                                         "line break, a NUL or half a character.")
                              .arg(DisplayPath(path), key));
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here: lock_
// must be declared before base_ for the load to happen under the lock.
IniFile::Batch::Batch(const IniFile& file)
    : path_(file.FileName()), lock_(QFileInfo(file.FileName()).absolutePath()),
      base_(Ini::Load(file.FileName()))
{
}

// Takes a name already folded and gives the lines to edit, or null when the section is absent or
// was erased in this batch. A section found only in base_ is copied into edited_ here, which alone
// does not set dirty_. Use the pointer before added_ changes again, as that can move its elements.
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
    // base_ still lists an erased section. Going on would make emplace return the erased entry
    // already there, and Commit would leave out whatever was written to it.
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
    CheckSection(path_, section);
    CheckKey(path_, key);
    CheckValue(path_, key, value);
    // The checks come before this, so a refused name or value leaves no empty new section behind.
    Lines& sec = FindOrAdd(section, TextCodec::FoldCase(section));
    const QByteArray foldedKey = TextCodec::FoldCase(key);
    const QByteArray encodedValue = TextCodec::Encode(value);
    auto& lines = sec.lines;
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
    // A new key goes after the last line that is not blank, keeping blank lines before the next
    // section. With "[A]", "x=1" and "", lastFilled is 1 and the key goes in at 2; with a header
    // alone it goes in at 1.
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
    auto& lines = sec->lines;
    // Going backwards, an erase moves only lines already looked at; stopping at 1 spares the
    // header.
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
    const QByteArray folded = TextCodec::FoldCase(section);
    // Every section of that name goes: a hidden duplicate must not come back as the record.
    for (int i : base_->FindAll(folded)) {
        Lines& lines = edited_[i];
        // A section already erased under this name is skipped, so erasing twice does not count as
        // a second change.
        if (!lines.erased || lines.folded != folded) {
            lines.folded = folded;
            lines.erased = true;
            lines.lines.clear();
            dirty_ = true;
        }
    }
    if (addedAt_.contains(folded)) {
        std::erase_if(added_, [&folded](const Lines& lines) { return lines.folded == folded; });
        // Removing an element shifts those behind it, so the places are numbered anew.
        addedAt_.clear();
        for (size_t i = 0; i < added_.size(); ++i)
            addedAt_.insert(added_[i].folded, i);
        dirty_ = true;
    }
}

void IniFile::Batch::WriteSection(const QString& sectionName,
                                  const std::vector<std::pair<QString, QString>>& entries)
{
    const QString section = Ini::TrimBlanks(sectionName);
    CheckSection(path_, section);
    Lines lines{TextCodec::FoldCase(section), {'[' + TextCodec::Encode(section) + ']'}};
    lines.lines.reserve(entries.size() + 1);
    for (const auto& [keyName, value] : entries) {
        const QString key = Ini::TrimBlanks(keyName);
        CheckKey(path_, key);
        CheckValue(path_, key, value);
        lines.lines.push_back(TextCodec::Encode(key) + '=' + TextCodec::Encode(value));
    }
    // Only after every entry has passed its checks: a bad key or value throws while the old
    // section still stands. The new one goes to the end of the file, not to its old place.
    EraseSection(section);
    added_.push_back(std::move(lines));
    addedAt_.insert(added_.back().folded, added_.size() - 1);
    dirty_ = true;
}

void IniFile::Batch::Commit()
{
    if (!dirty_)
        return;
    const QByteArray& in = base_->bytes;
    QByteArray out;
    out.reserve(in.size() + 4096);
    qsizetype pos = 0;
    auto appendLines = [&out](const std::vector<QByteArray>& lines) {
        for (const QByteArray& line : lines) {
            out += line;
            out += "\r\n";
        }
    };
    // Copies the untouched bytes up to each edited section, then its new lines, then skips its old
    // text. With sections at 0-20, 20-50 and 50-80 and the middle one edited, bytes 0-20 are
    // copied and pos becomes 50. This needs the indices in ascending order.
    for (const auto& [idx, lines] : edited_) {
        const auto& s = base_->sections[static_cast<size_t>(idx)];
        out.append(in.constData() + pos, s.headerBegin - pos);
        if (!lines.erased)
            appendLines(lines.lines);
        pos = s.end;
    }
    out.append(in.constData() + pos, in.size() - pos);
    for (const Lines& lines : added_) {
        // End the last line first; a lone CR there becomes its CR LF.
        if (out.endsWith('\r'))
            out += '\n';
        else if (!out.isEmpty() && !out.endsWith('\n'))
            out += "\r\n";
        appendLines(lines.lines);
    }
    // Forgotten before the write, remembered again only after it. If the write throws, base_, the
    // edits and dirty_ are still as they were.
    Ini::Forget(path_);
    // A UTF-16 file is written back as UTF-16; everything else is written as it reads.
    const FileSystem::FileId written =
        FileSystem::Write(path_, base_->utf16 ? TextCodec::EncodeUtf16File(out) : out);
    // The next write of a group also clears what a killed write of it left behind.
    FileSystem::RemoveLeftovers(QFileInfo(path_).absolutePath(), QFileInfo(path_).fileName());
    // The next operation (reloading the list, loading the record) reads this parse.
    const bool utf16 = base_->utf16;
    // The text is moved away here, so this must follow the write. It carries no sign of the file's
    // encoding, hence the flag taken over from the old base_.
    auto parsed = Ini::Parse(std::move(out));
    parsed->utf16 = utf16;
    base_ = std::move(parsed);
    Ini::Remember(path_, written, base_);
    edited_.clear();
    added_.clear();
    dirty_ = false;
}
