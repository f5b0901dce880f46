#include "platform/QtDialogs.h"

#include <gtest/gtest.h>

namespace
{

// The preview's "label<tabs>: value" lines as table rows, the ampersands as a Windows box shows
// them: "&&" one "&", a single "&" underlining the next letter, nothing else markup.
TEST(QtDialogs, TabbedLinesBecomeTableRowsWithTheirAccelerators)
{
    const QString html = TabbedLinesAsTable(
        QStringLiteral("Company \t\t: Smith && Sons <b>\r&Birth Place && Birth Date\t: x"));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    EXPECT_TRUE(html.contains(QStringLiteral(">Company </td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">: Smith &amp; Sons &lt;b&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<u>B</u>irth Place &amp; Birth Date</td>")));
    EXPECT_FALSE(html.contains(QLatin1Char('\t')));
}

} // namespace
