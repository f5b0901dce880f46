// The search over the index: which records hold every word, how well, and the best of them.
#include "search/BookIndex.h"

#include "search/IndexText.h"

#include <algorithm>
#include <climits>

namespace Search
{

using namespace IndexText;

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

} // namespace Search
