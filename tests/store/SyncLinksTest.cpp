// The links of groups to address books, beside the data: a links.ini edited to give a link an
// id that is a path never makes the sync read, replace or delete a file outside Sync/.
#include "support/Fixtures.h"

#include "book/SyncLinks.h"
#include "core/Error.h"

#include <gtest/gtest.h>

namespace
{

TEST(SyncLinks, AnIdThatIsAPathIsNeverFollowed)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    dir.Write(QStringLiteral("victim.state"), "precious");
    dir.Write(QStringLiteral("Sync/links.ini"),
              Crlf("[../victim]\nGroup=Friends\nServer=https://dav.example.org/\nUser=mia\n"
                   "AddressBook=https://dav.example.org/mia/book/\n"));
    EXPECT_TRUE(SyncLinks::All(paths).empty());
    EXPECT_FALSE(SyncLinks::OfGroup(paths, QStringLiteral("Friends")));
    EXPECT_THROW(SyncLinks::StateFile(paths, QStringLiteral("../victim")), RolvikError);
    // Unlinking the group, or linking it anew, drops the link and leaves the file alone.
    SyncLinks::Remove(paths, QStringLiteral("Friends"));
    EXPECT_EQ(dir.Read(QStringLiteral("victim.state")), "precious");
    dir.Write(QStringLiteral("Sync/links.ini"), Crlf("[../victim]\nGroup=Friends\n"));
    const QString id = SyncLinks::Add(paths, {{},
                                              QStringLiteral("Friends"),
                                              QStringLiteral("https://dav.example.org/"),
                                              QStringLiteral("mia"),
                                              QStringLiteral("https://dav.example.org/mia/book/"),
                                              {},
                                              false});
    EXPECT_TRUE(SyncLinks::IsLinkId(id));
    EXPECT_EQ(dir.Read(QStringLiteral("victim.state")), "precious");
    ASSERT_EQ(SyncLinks::All(paths).size(), 1u);
    EXPECT_EQ(SyncLinks::All(paths).front().id, id);
}

// No password typed into an address ever reaches the file.
TEST(SyncLinks, AnAddressIsKeptWithoutTheUserInfoTypedIntoIt)
{
    AppFolder dir;
    const DataPaths paths(dir.AppDir());
    for (const char* server :
         {"https://mia:s3cret@dav.example.org/", "mia:s3cret@dav.example.org"}) {
        SyncLinks::Add(paths, {{},
                               QStringLiteral("Friends"),
                               QLatin1String(server),
                               QStringLiteral("mia"),
                               QStringLiteral("https://mia:s3cret@dav.example.org/mia/book/"),
                               {},
                               false});
        EXPECT_FALSE(dir.Read(QStringLiteral("Sync/links.ini")).contains("s3cret")) << server;
        ASSERT_TRUE(SyncLinks::OfGroup(paths, QStringLiteral("Friends")));
        EXPECT_EQ(SyncLinks::OfGroup(paths, QStringLiteral("Friends"))->book,
                  QStringLiteral("https://dav.example.org/mia/book/"));
    }
    EXPECT_EQ(SyncLinks::OfGroup(paths, QStringLiteral("Friends"))->server,
              QStringLiteral("dav.example.org"));
}

} // namespace
