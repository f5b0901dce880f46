// What a new user trips over first: the window's title and place, the editor's focus and
// scrolling, whole names in the record list, and where the contact book lives.
#include "support/Window.h"

#include "app/Application.h"

#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{

TEST(Newcomer, TitleIsTheCaptionAloneAndTheWindowOpensCentred)
{
    ConfigureApplication();
    // Qt appends an application display name to every caption; none is set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Rolvik"));
    WindowFixture w;
    TRolvikFrm& frm = w.Start();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Rolvik"));
    const QRect screen = frm.screen()->availableGeometry();
    const QPoint offset = frm.geometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

struct Editor : ::testing::Test {
    WindowFixture w;
    void SetUp() override
    {
        ConfigureApplication(); // the program's font and style, which the layout is made for
        w.dir.Write(QStringLiteral("MyID/Friends.dat"),
                    Crlf("[Ann]\nName=Ann\nAddress=Strandgaten 4, 5013 Bergen, Vestland, Norway, "
                         "third door on the left past the fish market\nHobby=Sailing\n"));
        w.Start();
        w.frm->show();
        w.frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.frm.get()));
    }
    // Whether the input is wholly inside the editor's visible area.
    bool InView(const char* name) const
    {
        QWidget* input = w.Find(name);
        QWidget* viewport = w.M().Editor()->viewport();
        const QRect inViewport(input->mapTo(viewport, QPoint(0, 0)), input->size());
        return viewport->rect().contains(inViewport);
    }
};

TEST_F(Editor, AltShortcutsScrollTheirInputIntoView)
{
    const struct {
        Qt::Key key;
        const char* input;
    } cases[] = {{Qt::Key_Y, "Hobby"}, {Qt::Key_G, "Gen"},   {Qt::Key_V, "FDrink"},
                 {Qt::Key_N, "Name"},  {Qt::Key_F, "FFood"}, {Qt::Key_I, "Ambition"},
                 {Qt::Key_L, "Mail"},  {Qt::Key_B, "BP"}};
    for (const auto& c : cases) {
        QTest::keyClick(w.frm.get(), c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), w.Find(c.input)) << c.input;
        EXPECT_TRUE(InView(c.input)) << c.input;
    }
}

TEST_F(Editor, TabFollowsTheRowsOnScreen)
{
    w.Edit("Name")->setFocus();
    QStringList order{QStringLiteral("Name")};
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"Name", "NName", "BP", "Year", "Month", "Date", "Zod",
                                  "spnHeight", "spnWeight", "BG"}))
        << order.join(QLatin1Char(' ')).toStdString();
    // Far down the list, the focused input is in view too.
    w.Edit("FDrink")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("txtTag"));
    EXPECT_TRUE(InView("txtTag"));
}

TEST_F(Editor, ALoadedRecordShowsTheStartOfEachText)
{
    w.ClickRecord(QStringLiteral("Ann"));
    for (const char* name : {"Address", "Name", "Hobby"})
        EXPECT_EQ(w.Edit(name)->cursorPosition(), 0) << name;
}

TEST(RecordListNames, ColumnsAreAsWideAsTheLongestNameUpToTheWholeList)
{
    WindowFixture w;
    QByteArray file;
    for (int i = 0; i < 400; ++i)
        file += "[Annabelle Andersen-Whitfield " + QByteArray::number(1000 + i) + "]\r\n";
    file += "[Bo]\r\n";
    w.dir.Write(QStringLiteral("MyID/Friends.dat"), file);
    w.Start();
    w.frm->show();
    RecordList* list = w.M().IDList();
    const int longest =
        list->fontMetrics().horizontalAdvance(QStringLiteral("Annabelle Andersen-Whitfield 1000"));
    EXPECT_GE(list->gridSize().width(), longest + 8) << "whole names";
    EXPECT_LE(list->gridSize().width(), list->viewport()->width());

    // The list starts at its first column after a filter run, wherever it was scrolled.
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    ASSERT_GT(list->horizontalScrollBar()->value(), 0);
    w.Click("SF");
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);

    // A name longer than the list: one column as wide as the list, the name in the tooltip.
    const QString huge(300, QLatin1Char('x'));
    list->SetNames({QStringLiteral("Bo"), huge}); // in list order
    EXPECT_EQ(list->gridSize().width(), list->viewport()->width() - 4);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(), huge);

    // Short names keep three columns.
    list->SetNames({QStringLiteral("Al"), QStringLiteral("Bo")});
    EXPECT_EQ(list->gridSize().width(), (list->viewport()->width() - 4) / 3);
}

TEST(DataFolder, BesideThePortableProgramInTheUsersDataFolderWhenInstalled)
{
    ConfigureApplication(); // names the application, and so its data folder
    QTemporaryDir portable;
    const QString appData =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
    EXPECT_EQ(DataFolderFor(portable.path()),
              QDir(portable.path()).canonicalPath() + QLatin1Char('/'));
    EXPECT_EQ(DataFolderFor(QStringLiteral("/usr/bin")), appData);
    EXPECT_EQ(DataFolderFor(QStringLiteral("/usr/local/bin")), appData);
    EXPECT_EQ(DataFolderFor(QStringLiteral("/opt/rolvik")), appData);
    EXPECT_TRUE(appData.endsWith(QStringLiteral("/Rolvik/"))) << appData.toStdString();
}

} // namespace
