// The sync's decisions without a server: the merge of a contact changed on both sides.
#include "sync/Merge.h"

#include <gtest/gtest.h>

namespace
{

// The extra lines stand between FN and END:VCARD, so each must end in its own CRLF; without it
// END:VCARD would run on to the last property. An empty argument gives a card with only UID and
// FN, which is how a case says that every other property was removed.
QByteArray CardOf(const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ann\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

// Base, here, there: whether they merge, and into what. "Here" and "there" take the same form
// here (the program writes what it reads back unchanged), so ourBase = base.
TEST(SyncMerge, PropertyByProperty)
{
    struct Case {
        const char* what;
        QByteArray base, ours, theirs;
        QStringList clashes;
        // Checked only when a card comes back, so a clashing case leaves both lists empty.
        QList<QByteArray> holds; // lines the merged card holds
        QList<QByteArray> lacks; // and does not
    };
    const std::vector<Case> cases = {
        {"different properties",
         "TEL:1\r\nNOTE:a\r\n",
         "TEL:2\r\nNOTE:a\r\n",
         "TEL:1\r\nNOTE:b\r\n",
         {},
         {"TEL:2", "NOTE:b"},
         {"TEL:1", "NOTE:a"}},
        {"the same change on both",
         "TEL:1\r\n",
         "TEL:2\r\n",
         "TEL:2\r\n",
         {},
         {"TEL:2"},
         {"TEL:1"}},
        {"one property differently", "TEL:1\r\n", "TEL:2\r\n", "TEL:3\r\n", {"TEL"}, {}, {}},
        {"a phone added on each side",
         "TEL:1\r\n",
         "TEL:1\r\nTEL:2\r\n",
         "TEL:1\r\nTEL:3\r\n",
         {},
         {"TEL:1", "TEL:2", "TEL:3"},
         {}},
        {"removed here, kept there",
         "TEL:1\r\nEMAIL:x@y\r\n",
         "TEL:1\r\n",
         "TEL:1\r\nEMAIL:x@y\r\nNOTE:n\r\n",
         {},
         {"TEL:1", "NOTE:n"},
         {"EMAIL:x@y"}},
        {"removed here, changed there", "EMAIL:x@y\r\n", "", "EMAIL:z@y\r\n", {"EMAIL"}, {}, {}},
        {"re-stamped there",
         "TEL:1\r\n",
         "TEL:2\r\n",
         "REV:20270101T000000Z\r\nPRODID:-//X//EN\r\nTEL:1\r\n",
         {},
         {"TEL:2"},
         {"TEL:1"}},
        {"parameters in another order, case and folding",
         "TEL;TYPE=WORK,VOICE:1\r\nNOTE:a\r\n",
         "TEL;TYPE=WORK,VOICE:1\r\nNOTE:b\r\n",
         "NOTE:a\r\ntel;type=voice;type=work:1\r\n",
         {},
         {"NOTE:b"},
         {"NOTE:a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sync::Merged m = Sync::MergeCards(
            {CardOf(c.base), CardOf(c.base), CardOf(c.ours), CardOf(c.theirs), CardOf(c.theirs)});
        EXPECT_EQ(m.clashes, c.clashes);
        // A merge is all or nothing: one clashing property means no card at all, even if the
        // others would merge.
        EXPECT_EQ(bool(m.card), c.clashes.isEmpty());
        if (!m.card)
            continue;
        // Splitting at the line feed leaves the carriage return on each line, so it is added to
        // the expected text. Whole lines are compared, so TEL:1 is not found in a line such as
        // TEL:11.
        const QList<QByteArray> lines = m.card->split('\n');
        for (const QByteArray& line : c.holds)
            EXPECT_TRUE(lines.contains(line + '\r')) << line.constData() << "\n"
                                                     << m.card->constData();
        for (const QByteArray& line : c.lacks)
            EXPECT_FALSE(lines.contains(line + '\r')) << line.constData();
        EXPECT_TRUE(Sync::SameContact(*m.card, *m.card));
    }
}

TEST(SyncMerge, SameContactIgnoresStampsOrderAndFoldingButNotValues)
{
    const QByteArray a = CardOf("TEL:1\r\nNOTE:a long note that is folded somewhere\r\n");
    // The same contact in another form: two stamps added, the properties reordered and the note
    // folded inside a word. Unfolding drops the line break and the one space after it, so "th" and
    // "at" join to "that" again.
    const QByteArray b = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//S//EN\r\nNOTE:a long note th\r\n"
                         " at is folded somewhere\r\nTEL:1\r\nFN:Ann\r\nUID:a\r\nREV:1\r\n"
                         "END:VCARD\r\n";
    EXPECT_TRUE(Sync::SameContact(a, b));
    EXPECT_FALSE(
        Sync::SameContact(a, CardOf("TEL:2\r\nNOTE:a long note that is folded somewhere\r\n")));
    // Text that does not parse as a card must give false; an exception here would fail the test.
    EXPECT_FALSE(Sync::SameContact(a, "not a card"));
}
