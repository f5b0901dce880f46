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

} // namespace
