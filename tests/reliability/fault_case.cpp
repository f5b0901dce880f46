// One user action on the real main window, for the crash-point and fault-injection tests:
//   rolvik_fault_case <appDir> <start|save|add|remove|photo|rename> <report> [picked photo]
// start: opens the window (which clears leftovers); save: changes Ann's phone and saves;
// add: types a new record Zed into the cleared editor and saves it; many: saves 200 new
// records named <argument> + number, one after another; replace: replaces Ann by Anna;
// remove: removes Ann;
// photo: gives Ann the picked photo; rename: renames the group Friends to Family.
// The report lists the error boxes shown and what the editor holds afterwards.
#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "app/RolvikFrm.h"
#include "support/Fakes.h"
#include "support/Headless.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 64;
    PrepareHeadless(false);
    QApplication app(argc, argv);
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    const QString operation = QString::fromLocal8Bit(argv[2]);
    FakePlatform fake;
    fake.dialogs.inputs.push_back(QStringLiteral("Family"));
    fake.dialogs.opens.push_back(argc > 4 ? std::optional(QString::fromLocal8Bit(argv[4]))
                                          : std::nullopt);
    fake.registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    TRolvikFrm window(appDir, appDir + QStringLiteral("rolvik"), fake.Get());
    IdManagerPage& page = *window.Manager();
    auto click = [&](const char* name) {
        QTest::mouseClick(window.findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    };
    auto edit = [&](const char* name) { return window.findChild<QLineEdit*>(QLatin1String(name)); };

    if (operation == QLatin1String("save") || operation == QLatin1String("photo") ||
        operation == QLatin1String("replace") || operation == QLatin1String("remove")) {
        page.IDList()->SelectName(QStringLiteral("Ann"));
        page.IDListClick();
    }
    if (operation == QLatin1String("save")) {
        edit("PN")->setText(QStringLiteral("+47 999 00 111"));
        click("Add");
    } else if (operation == QLatin1String("add")) {
        page.RN()->setText(QStringLiteral("Zed"));
        edit("Name")->setText(QStringLiteral("Zed"));
        edit("PN")->setText(QStringLiteral("+47 999 00 111"));
        click("Add");
    } else if (operation == QLatin1String("replace")) {
        page.RN()->setText(QStringLiteral("Anna"));
        click("Replace");
    } else if (operation == QLatin1String("remove")) {
        click("Remove");
    } else if (operation == QLatin1String("many")) {
        const QString prefix = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("P");
        for (int i = 0; i < 200; ++i) {
            const QString name = prefix + QString::number(i);
            page.RN()->setText(name);
            edit("Name")->setText(name);
            click("Add");
        }
    } else if (operation == QLatin1String("photo")) {
        click("CPhoto");
    } else if (operation == QLatin1String("rename")) {
        click("ctRename");
    }

    FILE* report = std::fopen(argv[3], "w");
    if (!report)
        return 65;
    for (const QString& e : fake.dialogs.Errors())
        std::fprintf(report, "error: %s\n", qPrintable(e));
    for (const QString& name : {QStringLiteral("Ann"), QStringLiteral("Anna")})
        if (page.IDList()->Names().contains(name))
            std::fprintf(report, "listed: %s\n", qPrintable(name));
    std::fprintf(report, "Name=%s\nPN=%s\nRN=%s\ngroup=%s\n", qPrintable(edit("Name")->text()),
                 qPrintable(edit("PN")->text()), qPrintable(page.RN()->text()),
                 qPrintable(page.CurrentGroup()));
    std::fclose(report);
    return 0;
}
