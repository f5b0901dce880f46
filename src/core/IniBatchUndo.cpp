// What a batch tells the history it replaces, and how an undo puts it back.
#include "core/IniData.h"
#include "core/IniFile.h"

#include "core/TextCodec.h"

#include <QSet>

void IniFile::Batch::PutSections(const QString& sectionName,
                                 const std::vector<std::pair<QByteArray, QString>>& texts,
                                 bool inPlace)
{
    const QString section = Ini::TrimBlanks(sectionName);
    Ini::CheckSection(path_, section);
    const QByteArray folded = TextCodec::FoldCase(section);
    const auto lines = [&folded](const QByteArray& text) {
        Lines put{folded, {}};
        put.joined = text;
        // Text that stood last in its file may lack its line end; anywhere else it needs one.
        if (!text.endsWith('\n') && !text.endsWith('\r'))
            put.joined += "\r\n";
        return put;
    };
    putBack_ = true;
    dirty_ = true;
    const std::vector<int> standing = base_->FindAll(folded, 1);
    if (inPlace && texts.size() == 1 && !texts.front().first.isEmpty() && !standing.empty()) {
        edited_[standing.front()] = lines(texts.front().first);
        return;
    }
    EraseSection(section);
    for (const auto& [text, follows] : texts) {
        if (text.isEmpty())
            continue;
        const int next = follows.isEmpty() ? -1 : base_->FindForWrite(TextCodec::FoldCase(follows));
        const auto erased = next >= 0 ? edited_.find(next) : edited_.end();
        if (next >= 0 && (erased == edited_.end() || !erased->second.erased)) {
            inserted_[next].push_back(lines(text));
        } else {
            added_.push_back(lines(text));
            addedAt_.insert(folded, added_.size() - 1);
        }
    }
}

std::vector<IniFile::Batch::Replaced> IniFile::Batch::ReplacedSections() const
{
    std::vector<Replaced> out;
    QSet<QByteArray> named;
    const auto& sections = base_->sections;
    for (const auto& [idx, lines] : edited_) {
        const auto& s = sections[static_cast<size_t>(idx)];
        named.insert(lines.folded);
        Replaced r{base_->Name(s),
                   QByteArray(base_->bytes.constData() + s.headerBegin, s.end - s.headerBegin),
                   {},
                   !lines.erased};
        for (size_t next = size_t(idx) + 1; next < sections.size(); ++next)
            if (!edited_.contains(int(next))) {
                r.follows = base_->Name(sections[next]);
                break;
            }
        out.push_back(std::move(r));
    }
    // The header line of text the batch wrote: the name is what stands between "[" and "]".
    const auto nameIn = [](const QByteArray& text) {
        const qsizetype close = text.indexOf(']');
        return TextCodec::Decode(text.constData() + 1, close - 1);
    };
    // Each name once. A name written again replaced the section added before, so the sections
    // added have names of their own, unless put back from the history (a name that stood
    // twice) or inserted as well: only then is each remembered.
    const bool mayRepeat = putBack_ || !inserted_.empty();
    out.reserve(out.size() + added_.size());
    for (const Lines& lines : added_)
        if (!named.contains(lines.folded)) {
            if (mayRepeat)
                named.insert(lines.folded);
            out.push_back({nameIn(lines.joined.isEmpty() ? lines.lines.front() : lines.joined)});
        }
    for (const auto& [idx, list] : inserted_)
        for (const Lines& lines : list)
            if (!named.contains(lines.folded)) {
                named.insert(lines.folded);
                out.push_back({nameIn(lines.joined)});
            }
    return out;
}
