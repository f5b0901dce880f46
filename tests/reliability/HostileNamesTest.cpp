// Hostile group and record names through add group, rename group, save record and photo
// write: each is refused or fails with a clear error, and nothing appears outside MyID/ and
// Photos/.
#include "support/Window.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace
{

struct Hostile {
    const char* label;
    QString name;
};

std::vector<Hostile> Names()
{
    return {
        {"dot dot", QStringLiteral("..")},
        {"parent path", QStringLiteral("../x")},
        {"deep parent path", QStringLiteral("../../../../tmp/evil")},
        {"slash", QStringLiteral("a/b")},
        {"backslash", QStringLiteral("a\\b")},
        {"colon", QStringLiteral("c:x")},
        {"star", QStringLiteral("a*b")},
        {"question", QStringLiteral("a?b")},
        {"quote", QStringLiteral("a\"b")},
        {"less", QStringLiteral("a<b")},
        {"greater", QStringLiteral("a>b")},
        {"pipe", QStringLiteral("a|b")},
        {"control", QStringLiteral("a") + QChar(7) + QStringLiteral("b")},
        {"device", QStringLiteral("NUL")},
        {"very long", QString(300, QLatin1Char('x'))},
    };
}

// Every path below the test's root folder, outside the program's own data folders.
QStringList Outside(const AppFolder& dir)
{
    QStringList found;
    for (const QString& path : dir.Tree())
        if (!path.startsWith(QLatin1String("MyID/")) &&
            !path.startsWith(QLatin1String("Photos/")) && !path.startsWith(QLatin1String("picked")))
            found << path;
    return found;
}

TEST(HostileNames, GroupsAreRefusedWithAClearErrorAndStayInside)
{
    for (const Hostile& h : Names()) {
        WindowFixture w;
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), "[Ann]\r\nName=Ann\r\n");
        w.dir.Write(QStringLiteral("Photos/Friends/Ann.jpg"), MakeJpeg(8, 8));
        w.Start();
        const QStringList before = w.dir.Tree();
        w.fake.dialogs.inputs = {h.name};
        w.Click("ctAdd");
        ASSERT_EQ(w.fake.dialogs.Errors().size(), 1) << h.label;
        EXPECT_TRUE(w.fake.dialogs.Errors()[0].startsWith(QStringLiteral("The group name \"")))
            << h.label;
        EXPECT_EQ(w.dir.Tree(), before) << h.label;

        w.fake.dialogs.inputs = {h.name};
        w.Click("ctRename");
        ASSERT_EQ(w.fake.dialogs.Errors().size(), 2) << h.label << ": a rename refused in silence";
        EXPECT_TRUE(w.fake.dialogs.Errors()[1].startsWith(QStringLiteral("The group name \"")))
            << h.label;
        EXPECT_EQ(w.dir.Tree(), before) << h.label << ": renamed";
        EXPECT_EQ(w.Group(), QStringLiteral("Friends")) << h.label;
        EXPECT_TRUE(Outside(w.dir).isEmpty()) << h.label;
    }
}

TEST(HostileNames, RecordsAreSavedButTheirPhotoNeverLeavesItsFolder)
{
    for (const Hostile& h : Names()) {
        WindowFixture w;
        w.dir.Write(QStringLiteral("MyID/Friends.dat"), "");
        w.dir.Write(QStringLiteral("picked/p.jpg"), MakeJpeg(8, 8));
        w.Start();
        w.M().Editor()->SetPhoto(Photos::Load(w.dir.Path(QStringLiteral("picked/p.jpg"))));
        w.Edit("Name")->setText(QStringLiteral("Someone"));
        w.M().RN()->setText(h.name);
        w.Click("Add");
        const QString stored = RecordNameFrom(h.name);
        EXPECT_TRUE(IniFile(w.dir.Path(QStringLiteral("MyID/Friends.dat"))).SectionExists(stored))
            << h.label;
        const QStringList photos =
            w.dir.Tree().filter(QRegularExpression(QStringLiteral("^Photos/Friends/.+")));
        if (w.fake.dialogs.Errors().isEmpty()) {
            // ".." is the harmless file "...jpg" inside the folder.
            EXPECT_EQ(photos.size(), 1) << h.label;
        } else {
            EXPECT_TRUE(photos.isEmpty())
                << h.label << ": " << photos.join(QLatin1Char(' ')).toStdString();
            const QString error = w.fake.dialogs.Errors()[0];
            EXPECT_TRUE(error.contains(QStringLiteral("Cannot")))
                << h.label << ": " << error.toStdString();
        }
        EXPECT_TRUE(Outside(w.dir).isEmpty())
            << h.label << ": " << Outside(w.dir).join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.jpg")));
    }
}

// Names shaped like the program's own temporary files, and names as long as a file name may be:
// each can be created, saved into, given a photo, and outlives the next start.
TEST(HostileNames, NamesLikeInternalFilesOrAtTheLengthLimitAreOrdinaryGroupsAndRecords)
{
    const QString names[] = {
        QStringLiteral(".notes.rolvik-tmp-2026"),         // the temporary names of earlier builds
        QStringLiteral(".rolvik-0123456789abcdef-1.tmp"), // today's, as a group or record name
        QString(251, QLatin1Char('g')),                   // "<name>.dat" is 255 bytes
        QString(125, QChar(0x00E5)),                      // 250 bytes of UTF-8, "å"
    };
    for (const QString& name : names) {
        const std::string label = name.left(30).toStdString();
        WindowFixture w;
        w.dir.Write(QStringLiteral("picked/p.jpg"), MakeJpeg(8, 8));
        w.Start();
        w.fake.dialogs.inputs = {name};
        w.Click("ctAdd");
        ASSERT_EQ(w.Group(), name) << label;
        w.M().Editor()->SetPhoto(Photos::Load(w.dir.Path(QStringLiteral("picked/p.jpg"))));
        w.Edit("Name")->setText(QStringLiteral("Someone"));
        w.M().RN()->setText(name);
        w.Click("Add");
        EXPECT_TRUE(w.fake.dialogs.Errors().isEmpty())
            << label << ": " << w.fake.dialogs.Errors().join(QLatin1Char(' ')).toStdString();
        const QStringList before = w.dir.Tree();

        w.Start(); // clears leftovers
        EXPECT_EQ(w.dir.Tree(), before) << label;
        EXPECT_TRUE(w.Groups().contains(name)) << label;
        ASSERT_TRUE(w.M().SelectGroup(name)) << label;
        w.M().ReadMyID();
        EXPECT_EQ(w.Records(), QStringList(name)) << label;
        EXPECT_TRUE(w.dir.Exists(QStringLiteral("Photos/%1/%1.jpg").arg(name))) << label;
    }
}

} // namespace
