/*
 * Opens the Qt dialogs for real and answers them from within, because a modal call returns only
 * once its box is closed. Each dialog test first sets up a ModalAnswer, whose callback gets the
 * open box, reads or fills it and accepts it; the checks on what it saw follow when the call is
 * back. The text helpers are tested directly, on strings.
 */
#include "platform_qt/QtPlatform.h"
#include "platform/TitleWidth.h"
#include "support/Window.h"

#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

namespace
{

// The preview's "label<tabs>: value" lines as table rows, the ampersands as a Windows box shows
// them: "&&" one "&", a single "&" underlining the next letter, nothing else markup.
TEST(QtDialogs, TabbedLinesBecomeTableRowsWithTheirAccelerators)
{
    // The \r parts the two rows. Both tabs after "Company" count as one column break, while the
    // space before them stays in the cell.
    const QString html = TabbedLinesAsTable(
        QStringLiteral("Company \t\t: Smith && Sons <b>\r&Birth Place && Birth Date\t: x"));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    EXPECT_TRUE(html.contains(QStringLiteral(">Company </td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">: Smith &amp; Sons &lt;b&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<u>B</u>irth Place &amp; Birth Date</td>")));
    EXPECT_FALSE(html.contains(QLatin1Char('\t')));
}

} // namespace

namespace
{

TEST(QtDialogs, LongNamesWrapInsteadOfStretchingTheBoxPastTheScreen)
{
    QtDialogs dialogs(QStringLiteral("Rolvik - Portable Contact Manager"));
    const QString name = QString(250, QLatin1Char('n'));
    QRect box;
    QString title;
    ModalAnswer<QMessageBox> answer([&](QMessageBox& b) {
        box = b.frameGeometry();
        title = b.windowTitle();
        b.accept();
    });
    dialogs.Error(QStringLiteral("Cannot write \"MyID/") + name + QStringLiteral(".dat\"."));
    // Had no box come up, the empty rectangle of width 0 would pass the width check below.
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(title, QStringLiteral("Rolvik - Portable Contact Manager"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.width(), screen.width());

    // One character of two UTF-16 units, so 30 of them make a run of 60, too long to stay whole
    // under the limit of 41 below.
    const QString pair = QStringLiteral("\U0001F600");
    const QString text = name + QLatin1Char(' ') + pair.repeated(30) + QStringLiteral(" end");
    const QString wrappable = WrappableText(text);
    // Wrapping may only add zero-width spaces (U+200B): with those taken out, the text must be the
    // original.
    EXPECT_EQ(QString(wrappable).remove(QChar(0x200B)), text);
    for (const QString& run :
         QString(wrappable).split(QRegularExpression(QStringLiteral("[ \\x{200B}]"))))
        EXPECT_LE(run.size(), 41) << run.size();
    // Never between the halves of one character (a pattern cannot name half of one).
    for (qsizetype i = 0; i < wrappable.size(); ++i)
        if (wrappable[i].isHighSurrogate())
            ASSERT_TRUE(i + 1 < wrappable.size() && wrappable[i + 1].isLowSurrogate()) << i;
    EXPECT_EQ(WrappableText(QStringLiteral("short words stay as they are")),
              QStringLiteral("short words stay as they are"));
}

} // namespace

namespace
{

TEST(QtDialogs, ANameTypedWithoutSuffixTakesTheChosenTypes)
{
    AppFolder dir;
    QtDialogs dialogs(QStringLiteral("Rolvik"));
    const QString filter =
        QStringLiteral("HTML File (*.html)|*.html|XML File (*.xml)|*.xml|Text File (*.txt)|*.txt");
    // The row counts from 0 and filterIndex from 1, so row 1 gives 2. SaveFile gets "html" as its
    // suffix each time, yet row 1 turns "xmllist" into "xmllist.xml": the chosen row wins.
    const struct {
        int type; // the row chosen in the type list
        const char* typed;
        const char* saved;
        int filterIndex;
    } cases[] = {{0, "list", "list.html", 1},
                 {1, "xmllist", "xmllist.xml", 2},
                 {2, "textlist", "textlist.txt", 3},
                 {1, "mine.dat", "mine.dat", 2}}; // a suffix typed stays
    for (const auto& c : cases) {
        ModalAnswer<QFileDialog> answer([&](QFileDialog& d) {
            d.setDirectory(dir.Path(QString()));
            // These object names belong to Qt's own file dialog; a native one has no such children
            // to find.
            auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // Setting the index in code does not emit activated or textActivated, so both are sent
            // by hand.
            types->setCurrentIndex(c.type);
            emit types->activated(c.type); // as a user's choice does
            emit types->textActivated(types->itemText(c.type));
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QLatin1String(c.typed));
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs QFileDialog's version.
            static_cast<QDialog&>(d).accept(); // the Save button
        });
        const auto choice =
            dialogs.SaveFile({QStringLiteral("Save List"), filter, QStringLiteral("html"), {}});
        ASSERT_TRUE(choice.has_value()) << c.typed;
        EXPECT_EQ(QFileInfo(choice->fileName).fileName(), QLatin1String(c.saved));
        EXPECT_EQ(choice->filterIndex, c.filterIndex) << c.typed;
    }
}

} // namespace

namespace
{

TEST(QtDialogs, AnInputBoxIsWideEnoughForItsTitle)
{
    QtDialogs dialogs(QStringLiteral("Rolvik"));
    int width = 0, needed = 0;
    ModalAnswer<QInputDialog> answer([&](QInputDialog& d) {
        width = d.width();
        needed = WidthForTitle(d);
        d.setTextValue(QStringLiteral("Family"));
        d.accept();
    });
    EXPECT_EQ(dialogs.InputBox(QStringLiteral("Rename Group"),
                               QStringLiteral("Type new group name !"), QStringLiteral("Friends")),
              QStringLiteral("Family"));
    // Without an answer both widths would still be 0 and the comparison below would pass.
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_GE(width, needed);
}

} // namespace
