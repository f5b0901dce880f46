/*
 * Checks how group and record names become paths: which names are refused, where accepted ones
 * lead, and how entries already on disk are matched. The name check works on text alone, while the
 * other tests each fill an AppFolder of their own and compare results with paths or names in it.
 * Bad names make the path builders throw, but the photo lookup answers with an empty optional.
 */
#include "book/DataPaths.h"

#include "core/Error.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(FileNames, RefusedExactlyWhereWindowsFails)
{
    // A device name counts up to its first dot, in either case and with blanks before the dot
    // ignored: "nul .txt" is refused as NUL, while "CONSOLE" passes.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"Friends", true}, {" Friends ", true}, {"a.b.c", true},     {"...dat", true},
        {"Zoë", true},     {"a;b=c", true},     {"(x)", true},       {"", false},
        {".", false},      {"..", false},       {"a/b", false},      {"a\\b", false},
        {"a:b", false},    {"a*b", false},      {"a?b", false},      {"a\"b", false},
        {"a<b", false},    {"a>b", false},      {"a|b", false},      {"a\tb", false},
        {"CON", false},    {"con.dat", false},  {"Lpt1.jpg", false}, {"COM9", false},
        {"COM0", true},    {"CONSOLE", true},   {"nul .txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNames::IsValid(QString::fromUtf8(c.name)), c.valid) << c.name;
    EXPECT_FALSE(FileNames::IsValid(QStringLiteral("a") + QChar(1)));
}

TEST(DataPaths, GroupAndPhotoPathsStayInsideTheirFolders)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    EXPECT_EQ(paths.GroupFile(QStringLiteral("Friends")),
              dir.Path(QStringLiteral("MyID/Friends.dat")));
    EXPECT_EQ(paths.PhotoFile(QStringLiteral("Friends"), QStringLiteral("Ann (work)")),
              dir.Path(QStringLiteral("Photos/Friends/Ann (work).jpg")));
    for (const char* bad : {"..", "../x", "a/b", "a\\b", "x:y"}) {
        EXPECT_THROW(paths.GroupFile(QLatin1String(bad)), RolvikError) << bad;
        EXPECT_THROW(paths.PhotoFolder(QLatin1String(bad)), RolvikError) << bad;
        // The added "../" matters: ".." alone is an accepted record name, but "../.." holds a
        // separator.
        EXPECT_THROW(
            paths.PhotoFile(QStringLiteral("G"), QStringLiteral("../") + QLatin1String(bad)),
            RolvikError);
        EXPECT_FALSE(paths.ExistingPhotoFile(QStringLiteral("G"), QLatin1String(bad)).has_value());
    }
    // ".." as a record is the file "...jpg", which stays in the folder.
    EXPECT_EQ(paths.PhotoFile(QStringLiteral("G"), QStringLiteral("..")),
              dir.Path(QStringLiteral("Photos/G/...jpg")));
}

TEST(DataPaths, LookupsFindEntriesThatDifferOnlyInCase)
{
    AppFolder dir;
    dir.Write(QStringLiteral("MyID/Friends.dat"), "");
    dir.Write(QStringLiteral("Photos/FRIENDS/Ann.JPG"), "x");
    const DataPaths paths(dir.AppDir());
    EXPECT_EQ(paths.GroupFile(QStringLiteral("friends")),
              dir.Path(QStringLiteral("MyID/Friends.dat")));
    // The path takes the spelling on disk, extension included, so "ann" leads to Ann.JPG and not
    // to a second file ann.jpg.
    EXPECT_EQ(paths.PhotoFile(QStringLiteral("Friends"), QStringLiteral("ann")),
              dir.Path(QStringLiteral("Photos/FRIENDS/Ann.JPG")));
    EXPECT_EQ(paths.ExistingPhotoFile(QStringLiteral("friends"), QStringLiteral("ANN")),
              std::optional<QString>(dir.Path(QStringLiteral("Photos/FRIENDS/Ann.JPG"))));
}

TEST(ListGroupNames, NamesWithoutLastExtensionHiddenIncludedFoldersAndTempsLeftOut)
{
    AppFolder dir;
    // The pattern ignores case, so x.old.DAT counts and loses just its last extension; the
    // temporary file does not end in .dat.
    for (const char* name :
         {"b.dat", "A.dat", ".hidden.dat", "x.old.DAT", "notes.txt", ".b.dat.rolvik-tmp-1"})
        dir.Write(QStringLiteral("MyID/") + QLatin1String(name), "");
    QDir().mkpath(dir.Path(QStringLiteral("MyID/folder.dat")));
    // Names are added behind those already in the list: "kept" stays first, although it would sort
    // after "b".
    QStringList names{QStringLiteral("kept")};
    ListGroupNames(dir.Path(QStringLiteral("MyID")), QStringLiteral("*.dat"), names);
    EXPECT_EQ(names,
              QStringList({QStringLiteral("kept"), QStringLiteral(".hidden"), QStringLiteral("A"),
                           QStringLiteral("b"), QStringLiteral("x.old")}));
    QStringList none;
    // A folder path of blanks alone adds nothing and does not throw.
    ListGroupNames(QStringLiteral("   "), QStringLiteral("*.dat"), none);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
