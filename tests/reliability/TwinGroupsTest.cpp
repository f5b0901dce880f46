#include "support/Window.h"

#include <gtest/gtest.h>

namespace
{

// Two group files that differ only in case, as a folder copied from a case-sensitive disk
// holds: each is its own group, and nothing done to one touches the other's file or photos.
TEST(TwinGroups, NothingDoneToOneTouchesTheOthersFileOrPhotos)
{
    WindowFixture w;
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
    w.dir.Write(QStringLiteral("MyID/friends.dat"), "[Ann]\r\nName=Ann\r\n[Bo]\r\nName=Bo\r\n");
    const QByteArray photo = MakeJpeg(8, 8);
    w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), photo);
    w.Start();
    ASSERT_EQ(w.Groups(), QStringList({QStringLiteral("Friends"), QStringLiteral("friends")}));
    w.M().GroupList()->setCurrentIndex(1);
    w.M().cmbCategoryChange();
    ASSERT_EQ(w.Group(), QStringLiteral("friends"));

    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_TRUE(w.M().Editor()->CurrentPhoto().IsEmpty()) << "showed the twin's photo";
    w.Click("Remove");
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/Ann.jpg")), photo);

    w.fake.dialogs.inputs.push_back(QStringLiteral("Pals"));
    w.Click("ctRename");
    EXPECT_EQ(w.Group(), QStringLiteral("Pals"));
    EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/Friends/Ann.jpg")), photo);
    EXPECT_EQ(w.dir.Read(QStringLiteral("MyID/Friends.dat")), QByteArray("[Ann]\r\nName=Ann\r\n"));
    EXPECT_FALSE(w.dir.Exists(QStringLiteral("Photos/Pals")));
}

// A photo folder whose name matches neither twin exactly belongs to neither: no folder is
// borrowed by two groups, so removing a record from one cannot delete the other's photo.
TEST(TwinGroups, AFolderOfAThirdSpellingIsBorrowedByNeither)
{
    for (const int group : {0, 1}) {
        WindowFixture w;
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
        w.dir.Write(QStringLiteral("MyID/friends.dat"), "[Ann]\r\nName=Ann\r\n");
        const QByteArray photo = MakeJpeg(8, 8);
        w.dir.Write(QStringLiteral("Photos/FRIENDS/Ann.jpg"), photo);
        w.Start();
        w.M().GroupList()->setCurrentIndex(group);
        w.M().cmbCategoryChange();
        w.ClickRecord(QStringLiteral("Ann"));
        EXPECT_TRUE(w.M().Editor()->CurrentPhoto().IsEmpty()) << "group " << group;
        w.Click("Remove");
        EXPECT_EQ(w.dir.Read(QStringLiteral("Photos/FRIENDS/Ann.jpg")), photo) << "group " << group;
    }
}

} // namespace
