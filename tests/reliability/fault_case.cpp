// One user action on the real main window, for the crash-point and fault-injection tests:
//   rolvik_fault_case <appDir> <start|save|add|photo|rename> <report> [picked photo]
// start: opens the window (which clears leftovers); save: changes Ann's phone and saves;
// add: types a new record Zed into the cleared editor and saves it;
// photo: gives Ann the picked photo; rename: renames the group Friends to Family.
// The report lists the error boxes shown and what the editor holds afterwards.
#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "app/RolvikFrm.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include "support/Headless.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace
{

class ScriptedDialogs : public Dialogs
{
  public:
    QString answer;
    QString picked;
    QStringList errors;
    void Message(const QString&) override {}
    void Information(const QString&, const QString&) override {}
    void Error(const QString& text) override { errors << text; }
    bool ConfirmYesNo(const QString&) override { return false; }
    QString InputBox(const QString&, const QString&, const QString&) override { return answer; }
    std::optional<QString> OpenFile(const FileDialog&) override { return picked; }
    std::optional<SaveChoice> SaveFile(const FileDialog&) override { return std::nullopt; }
};

class MemoryRegistry : public Registry
{
  public:
    QMap<QString, QString> values;
    QString ReadString(const QString& key, const QString& name) const override
    {
        return values.value(key + QLatin1Char('|') + name);
    }
    void WriteString(const QString& key, const QString& name, const QString& value) override
    {
        values.insert(key + QLatin1Char('|') + name, value);
    }
};

class NoShell : public Shell
{
  public:
    void OpenUrl(const QString&) override {}
    void OpenFolder(const QString&) override {}
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 64;
    PrepareHeadless();
    QApplication app(argc, argv);
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    const QString operation = QString::fromLocal8Bit(argv[2]);
    ScriptedDialogs dialogs;
    dialogs.answer = QStringLiteral("Family");
    if (argc > 4)
        dialogs.picked = QString::fromLocal8Bit(argv[4]);
    MemoryRegistry registry;
    registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0"));
    NoShell shell;
    TRolvikFrm window(appDir, appDir + QStringLiteral("rolvik"),
                      Platform{&dialogs, &shell, &registry});
    IdManagerPage& page = *window.Manager();
    auto click = [&](const char* name) {
        QTest::mouseClick(window.findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
    };
    auto edit = [&](const char* name) { return window.findChild<QLineEdit*>(QLatin1String(name)); };

    if (operation == QLatin1String("save") || operation == QLatin1String("photo")) {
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
    } else if (operation == QLatin1String("photo")) {
        click("CPhoto");
    } else if (operation == QLatin1String("rename")) {
        click("ctRename");
    }

    FILE* report = std::fopen(argv[3], "w");
    if (!report)
        return 65;
    for (const QString& e : dialogs.errors)
        std::fprintf(report, "error: %s\n", qPrintable(e));
    std::fprintf(report, "Name=%s\nPN=%s\nRN=%s\ngroup=%s\n", qPrintable(edit("Name")->text()),
                 qPrintable(edit("PN")->text()), qPrintable(page.RN()->text()),
                 qPrintable(page.CurrentGroup()));
    std::fclose(report);
    return 0;
}
