/*
 * Folds text into a plain UTF-8 form and finds the words of a typed query in it. Both Fold
 * overloads run through FoldInto, which passes ASCII straight on and takes other characters from a
 * per-thread memo filled by FoldCharacter. The Query constructor folds what was typed with the
 * same code and cuts it into needles. Matches folds the given text together with an origin map,
 * which turns byte positions in the folded text back into UTF-16 positions.
 */
#include "search/SearchText.h"

#include <QHash>

#include <algorithm>

namespace SearchText
{
namespace
{

// Letters that keep their look without a diacritic to drop, so a decomposition leaves them as
// they are; people without the key type these.
QByteArray Special(char32_t c)
{
    // Both cases are listed because this runs before any case folding; an empty result means the
    // character has no spelling here.
    switch (c) {
    case U'ß':
    case U'ẞ':
        return "ss";
    case U'æ':
    case U'Æ':
        return "ae";
    case U'œ':
    case U'Œ':
        return "oe";
    case U'ø':
    case U'Ø':
        return "o";
    case U'đ':
    case U'Đ':
    case U'ð':
    case U'Ð':
        return "d";
    case U'þ':
    case U'Þ':
        return "th";
    case U'ł':
    case U'Ł':
        return "l";
    case U'ı':
        return "i";
    case U'ħ':
    case U'Ħ':
        return "h";
    case U'ŧ':
    case U'Ŧ':
        return "t";
    default:
        return {};
    }
}

QByteArray FoldCharacter(char32_t c)
{
    if (QByteArray special = Special(c); !special.isEmpty())
        return special;
    // Compatibility decomposition parts é into e and an accent, which is dropped below, and turns
    // a no-break space into a plain blank, so that it separates words too.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const QChar ch : decomposed) {
        const QChar::Category category = ch.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        kept += ch;
    }
    // A character that is nothing but marks stays itself: dropping it would join the words
    // around it.
    if (kept.isEmpty())
        return QString::fromUcs4(&c, 1).toCaseFolded().toUtf8();
    QByteArray out = kept.toCaseFolded().toUtf8();
    // A decomposition may bring a character of its own to fold (ǅ to D and ž).
    for (char& b : out)
        if (static_cast<unsigned char>(b) < 0x20 || b == 0x7f)
            b = ' ';
    return out;
}

// Each character is folded once per thread: names repeat their letters endlessly.
const QByteArray& Folded(char32_t c)
{
    // Being per thread, the memo needs no lock. A later insert may move the entries, so the
    // returned reference must be used before the next call, as FoldInto does.
    thread_local QHash<char32_t, QByteArray> memo;
    auto it = memo.constFind(c);
    if (it == memo.constEnd())
        it = memo.insert(c, FoldCharacter(c));
    return *it;
}

// Calls the sink once per character with its folded bytes and the position of its first UTF-16
// unit.
template <typename Sink> void FoldInto(QStringView text, Sink&& sink)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            // Control characters are blanks here: they never stand in a search's needle.
            const char c = u < 0x20 || u == 0x7f ? ' ' : static_cast<char>(u);
            sink(QByteArrayView(&c, 1), i);
            ++i;
            continue;
        }
        char32_t c = u;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
            width = 2;
        }
        sink(QByteArrayView(Folded(c)), i);
        i += width;
    }
}

bool IsPhoneSign(char c)
{
    return c == '+' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/';
}

} // namespace

QByteArray Fold(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    FoldInto(text, [&out](QByteArrayView bytes, qsizetype) { out.append(bytes); });
    return out;
}

QByteArray Fold(QStringView text, std::vector<int>& origin)
{
    QByteArray out;
    origin.clear();
    FoldInto(text, [&](QByteArrayView bytes, qsizetype at) {
        out.append(bytes);
        // One entry per byte keeps origin as long as the result: "aß" folds to "ass" with origins
        // 0, 1, 1.
        origin.insert(origin.end(), static_cast<size_t>(bytes.size()), static_cast<int>(at));
    });
    return out;
}

Query::Query(const QString& typed) : typed_(typed)
{
    const QByteArray folded = Fold(typed);
    // Control characters are blanks by now, so a tab splits words too; repeated blanks give empty
    // pieces, and a text of blanks alone gives no words.
    for (const QByteArray& piece : folded.split(' ')) {
        if (piece.isEmpty())
            continue;
        // At least one digit is required, so the needle is never empty: "(0)22" becomes "022",
        // while a lone "+" stays a text word.
        const bool phoneLike =
            std::any_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            std::all_of(piece.begin(), piece.end(),
                        [](char c) { return (c >= '0' && c <= '9') || IsPhoneSign(c); });
        QByteArray needle;
        if (phoneLike) {
            for (const char c : piece)
                if (c >= '0' && c <= '9')
                    needle += c;
        } else {
            needle = piece;
            // Folding left ASCII letters in their typed case; others are already case folded.
            for (char& c : needle)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + ('a' - 'A'));
        }
        std::optional<AsciiSearch::Finder> asTyped;
        // The sizes differ only when signs were dropped: "12-14" keeps both forms, "1214" needs
        // one.
        if (phoneLike && needle.size() != piece.size())
            asTyped.emplace(piece);
        words_.push_back({AsciiSearch::Finder(std::move(needle)), phoneLike, std::move(asTyped)});
    }
}

std::vector<std::pair<int, int>> Query::Matches(const QString& text, bool phone) const
{
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> origin;
    const QByteArray folded = Fold(text, origin);
    // A match ending inside a character's folded bytes covers that whole character: "s" found in ß
    // marks all of ß.
    const auto end = [&](size_t byte) {
        // The character the match's last byte came from, to its end.
        const int at = origin[byte];
        return at + (text[at].isHighSurrogate() ? 2 : 1);
    };
    for (const Word& word : words_) {
        const qsizetype k = word.finder.Needle().size();
        // Restarting one byte on also finds overlapping matches: "ana" in "banana" at 1 and 3.
        for (qsizetype p = word.finder.Find(folded); p >= 0; p = word.finder.Find(folded, p + 1))
            ranges.emplace_back(origin[size_t(p)], end(size_t(p + k - 1)) - origin[size_t(p)]);
        if (word.asTyped) {
            const qsizetype n = word.asTyped->Needle().size();
            for (qsizetype p = word.asTyped->Find(folded); p >= 0;
                 p = word.asTyped->Find(folded, p + 1))
                ranges.emplace_back(origin[size_t(p)], end(size_t(p + n - 1)) - origin[size_t(p)]);
        }
        if (!phone || !word.digits)
            continue;
        // The number's digits alone, each with the place it stands.
        QByteArray digits;
        // Leads from a digit's index to its byte in the folded text, and origin leads on from
        // there. For "4722" in "+47 22 33" the digits are "472233", the match covers places 1 to
        // 5, and the range is (1, 5).
        std::vector<size_t> place;
        for (qsizetype i = 0; i < folded.size(); ++i)
            if (folded[i] >= '0' && folded[i] <= '9') {
                digits += folded[i];
                place.push_back(size_t(i));
            }
        for (qsizetype p = word.finder.Find(digits); p >= 0; p = word.finder.Find(digits, p + 1)) {
            const int from = origin[place[size_t(p)]];
            ranges.emplace_back(from, end(place[size_t(p + k - 1)]) - from);
        }
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        // Sorting lets each range be compared with the last merged one alone. Touching ranges join
        // as well, and the larger end is kept because a range may lie inside the one before: (1,
        // 3) and (3, 3) become (1, 5).
        if (!merged.empty() && r.first <= merged.back().first + merged.back().second) {
            const int endAt =
                std::max(merged.back().first + merged.back().second, r.first + r.second);
            merged.back().second = endAt - merged.back().first;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

} // namespace SearchText
