// What a contact holds beyond the 27 fields, in the record editor: shown in words, a second
// phone and a note added there, saved, found again on reopening and by the search.
#include "support/Window.h"

#include "app/SearchBox.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

QStringList Shown(QTableWidget* more)
{
    QStringList out;
    for (int r = 0; r < more->rowCount(); ++r)
        out << more->item(r, 0)->text() + QStringLiteral(": ") + more->item(r, 1)->text();
    return out;
}

TEST(MoreOfAContact, ACardsOtherPropertiesShowInWordsAndAddedOnesAreSavedAndFound)
{
    WindowFixture w;
    w.dir.Write(
        QStringLiteral("MyID/Friends.dat"),
        "[Ann]\r\nName=Ann\r\nPN=+47 55 00\r\nCard1=FN:Ann\r\nCard2=TEL;TYPE=home:+47 55 00\r\n"
        "Card3=TEL;TYPE=work:+47 22 33 44 55\r\nCard4=item1.X-ABDATE:2015-06-20\r\n"
        "Card5=item1.X-ABLabel:_$!<Anniversary>!$_\r\nCard6=X-SPOUSE:Ola\r\n"
        "Card7=IMPP;X-SERVICE-TYPE=Signal:signal:+47900\r\n"
        "[Bo]\r\nName=Bo\r\nPN=+47 55 55 55 55\r\n");
    w.Start();
    w.ClickRecord(QStringLiteral("Ann"));
    auto* more = w.Find<QTableWidget>("lstMore");
    EXPECT_EQ(Shown(more), QStringList({"Phone (work): +47 22 33 44 55", "Anniversary: 2015-06-20",
                                        "Spouse: Ola", "Messenger (Signal): signal:+47900"}));
    // A messenger is shown and kept, not edited here.
    EXPECT_FALSE(more->item(3, 1)->flags() & Qt::ItemIsEditable);

    // Bo, who came from no card, gets a second phone and a note, and an e-mail address, which
    // goes to his empty E-Mail field.
    w.ClickRecord(QStringLiteral("Bo"));
    EXPECT_EQ(more->rowCount(), 0);
    auto* add = w.Find<QToolButton>("btnAddMore");
    const QList<QAction*> actions = add->menu()->actions();
    const auto work = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QLatin1String("Phone (work)");
    });
    ASSERT_NE(work, actions.end());
    (*work)->trigger();
    ASSERT_EQ(more->rowCount(), 1);
    more->item(0, 1)->setText(QStringLiteral("+47 23 45 67 89"));
    QCoreApplication::processEvents();
    const auto home = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QLatin1String("E-mail (home)");
    });
    (*home)->trigger();
    more->item(1, 1)->setText(QStringLiteral("bo@example.org"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Edit("Mail")->text(), QStringLiteral("bo@example.org"));
    w.Edit("txtNote")->setText(QStringLiteral("Met at the choir; sings bass"));
    w.M().RN()->setText(QStringLiteral("Bo"));
    w.Click("Add");

    const QByteArray file = w.dir.Read(QStringLiteral("MyID/Friends.dat"));
    // His card: the lines his fields make, then the new ones.
    EXPECT_TRUE(
        file.contains("TEL;TYPE=voice:+47 55 55 55 55\r\nCard5=TEL;TYPE=work:+47 23 45 67 89\r\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains("=NOTE:Met at the choir\\; sings bass\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("Mail=bo@example.org\r\n")) << file.toStdString();
    w.ClickRecord(QStringLiteral("Ann"));
    EXPECT_TRUE(w.Edit("txtNote")->text().isEmpty());
    w.ClickRecord(QStringLiteral("Bo"));
    EXPECT_EQ(w.Edit("txtNote")->text(), QStringLiteral("Met at the choir; sings bass"));
    EXPECT_EQ(Shown(more), QStringList{"Phone (work): +47 23 45 67 89"});
    // The preview card shows them after its 25 lines.
    w.Click("Preview");
    const QString card = w.fake.dialogs.shown.back().text;
    EXPECT_TRUE(card.endsWith(QStringLiteral("\rPhone (work) : +47 23 45 67 89\r"
                                             "Note : Met at the choir; sings bass")))
        << card.toStdString();
    // The search box finds Bo by his second number.
    SearchBox* box = w.frm->Search();
    box->setText(QStringLiteral("23456789"));
    for (int i = 0; i < 400 && !(box->Shown() && box->Shown()->typed == box->text()); ++i)
        QTest::qWait(5);
    ASSERT_TRUE(box->Shown() && box->Shown()->typed == box->text()) << "no answer";
    ASSERT_EQ(box->Shown()->hits.size(), 1u);
    EXPECT_EQ(box->Shown()->hits[0].record, QStringLiteral("Bo"));
    EXPECT_EQ(box->Shown()->hits[0].fieldText, QStringLiteral("+47 23 45 67 89"));
    // Ann's card lines are as they were: opening and saving changes nothing of them.
    EXPECT_TRUE(file.contains("Card7=IMPP;X-SERVICE-TYPE=Signal:signal:+47900\r\n"));
}

} // namespace
