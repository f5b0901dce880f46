#include "book/Listing.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace
{

Records::GroupChange Write(const IniFile& ini, const QString& erase, const QString& add)
{
    IniFile::Batch batch(ini);
    if (!erase.isEmpty())
        batch.EraseSection(erase);
    if (!add.isEmpty())
        batch.WriteString(add, QStringLiteral("Name"), add);
    batch.Commit();
    return {batch.BaseGeneration(), batch.Generation()};
}

// A save built on the listed parse changes the listing in place, at the rows the sorted names
// give; anything else leaves the reading to the page, and the names then are a fresh read's.
TEST(GroupListing, TakesOnlyTheChangeBuiltOnWhatItShows)
{
    AppFolder dir;
    dir.Write(QStringLiteral("g.dat"), Crlf("[Bo]\nName=Bo\n[emil]\nName=e\n[Zed]\nName=z\n"));
    const IniFile ini(dir.Path(QStringLiteral("g.dat")));
    GroupListing listing;
    listing.Read(ini.Snapshot());

    auto edit = listing.Take(Write(ini, QString(), QString::fromUtf8("Émile")), {},
                             QString::fromUtf8("Émile"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->removed, -1);
    EXPECT_EQ(edit->inserted, 2);
    EXPECT_EQ(listing.Names(), ini.Snapshot().ReadSectionsSorted());

    // A rename: one row out, one in; a name already there in another case is not added twice.
    edit = listing.Take(Write(ini, QStringLiteral("Zed"), QStringLiteral("Al")),
                        QStringLiteral("Zed"), QStringLiteral("Al"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->removed, 3);
    EXPECT_EQ(edit->inserted, 0);
    edit = listing.Take(Write(ini, QString(), QStringLiteral("BO")), {}, QStringLiteral("BO"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->inserted, -1);
    EXPECT_EQ(listing.Names(), ini.Snapshot().ReadSectionsSorted());

    // Another program wrote in between: the change stands on a parse the listing never showed.
    Write(ini, QString(), QStringLiteral("Outside"));
    EXPECT_FALSE(
        listing.Take(Write(ini, QString(), QStringLiteral("Cy")), {}, QStringLiteral("Cy")));

    // A filter's names are not the group's.
    listing.Read(ini.Snapshot());
    listing.Show({QStringLiteral("Zed"), QStringLiteral("al")});
    EXPECT_EQ(listing.Names(), QStringList({QStringLiteral("al"), QStringLiteral("Zed")}));
    EXPECT_FALSE(
        listing.Take(Write(ini, QString(), QStringLiteral("Di")), {}, QStringLiteral("Di")));
}

} // namespace
