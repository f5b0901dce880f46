/*
 * Exports either the rows the viewer lists or whole ticked groups to one CSV file, with the ticked
 * columns. The constructor builds both check lists and fills them through FormCreate. Button8Click
 * checks the choices, takes them out of the widgets and runs the writing as background work. Rows
 * pass through CsvWriter into a SaveFile whose Commit comes last, so an exception on the way
 * leaves the old file in place. Progress carries the step count out to the window and the cancel
 * request back in.
 */
#include "dialogs/CsvExport.h"

#include "core/Error.h"
#include "core/SaveFile.h"
#include "interchange/CsvWriter.h"
#include "platform/Dialogs.h"
#include "rules/ViewerModel.h"
#include "viewer/ViewerPage.h"
#include "widgets/BackgroundWork.h"
#include "widgets/CheckList.h"
#include "widgets/FontScale.h"
#include "widgets/Named.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

TfrmCSV::TfrmCSV(const DataPaths& paths, const Platform& platform, ViewerPage& viewer,
                 QWidget* parent)
    : QDialog(parent), paths_(paths), platform_(platform), viewer_(viewer)
{
    setWindowTitle(QStringLiteral("Export to CSV File"));
    setFixedSize(560, 420);

    et1_ = Named(new QRadioButton(QStringLiteral("Current ID List"), this), "et1");
    et1_->setGeometry(12, 10, 160, 20);
    et1_->setChecked(true);
    et2_ = Named(new QRadioButton(QStringLiteral("Checked \"Group\""), this), "et2");
    et2_->setGeometry(12, 34, 160, 20);
    lstGroup_ = CheckList(this, "lstGroup");
    lstGroup_->setGeometry(12, 58, 250, 140);
    // Matches et1_ being checked above. The radio buttons are connected through clicked, which
    // setChecked does not emit, so the starting state has to be set by hand.
    lstGroup_->setEnabled(false);
    lstGroup_->setAccessibleName(QStringLiteral("Groups"));

    auto* columnLabel = new QLabel(QStringLiteral("Column Header :"), this);
    columnLabel->setGeometry(280, 10, 200, 20);
    lstColumn_ = CheckList(this, "lstColumn");
    lstColumn_->setAccessibleName(QStringLiteral("Column Header"));
    lstColumn_->setGeometry(280, 34, 268, 264);
    // The list follows the order of CsvColumns, and TickedColumns reports ticks by position, so
    // sorting or filtering this list would pair ticks with the wrong columns.
    for (const ColumnEntry& c : CsvColumns())
        AddChecked(lstColumn_, QLatin1String(c.csv), false);

    const struct {
        const char* name;
        const char* caption;
        int tag;
    } buttons[] = {{"Button1", "Check All", 1},     {"Button2", "Check None", 0},
                   {"Button3", "Invert Check", -1}, {"Button4", "Check All", 1},
                   {"Button5", "Check None", 0},    {"Button6", "Invert Check", -1}};
    // The first three buttons serve the group list, the last three the column list. For i = 4 the
    // place is x = 280 + 1 * 86 = 366, y = 304.
    for (int i = 0; i < 6; ++i) {
        const bool groups = i < 3;
        auto* button =
            Named(new QPushButton(QLatin1String(buttons[i].caption), this), buttons[i].name);
        button->setGeometry((groups ? 12 : 280) + (i % 3) * 86, groups ? 204 : 304, 82, 26);
        QListWidget* list = groups ? lstGroup_ : lstColumn_;
        // List and tag are captured by value, since both locals are gone by the time a button is
        // clicked.
        connect(button, &QPushButton::clicked, this,
                [list, tag = buttons[i].tag] { ApplyCheckCommand(tag, list); });
    }

    auto* locLabel = new QLabel(QStringLiteral("Save as :"), this);
    locLabel->setGeometry(12, 346, 60, 24);
    txtLoc_ = Named(new QLineEdit(this), "txtLoc");
    locLabel->setBuddy(txtLoc_);
    txtLoc_->setGeometry(76, 346, 428, 24);
    auto* button7 = Named(new QPushButton(QStringLiteral("..."), this), "Button7");
    button7->setGeometry(510, 346, 38, 24);
    button7->setAccessibleName(QStringLiteral("Browse"));
    auto* button8 = Named(new QPushButton(QStringLiteral("Export"), this), "Button8");
    button8->setGeometry(448, 380, 100, 30);

    // Both radio buttons share one slot, which looks at et2_ and not at the sender, so either
    // click gives the right state.
    connect(et1_, &QRadioButton::clicked, this, &TfrmCSV::et1Click);
    connect(et2_, &QRadioButton::clicked, this, &TfrmCSV::et1Click);
    connect(button7, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { Button7Click(); }); });
    connect(button8, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { Button8Click(); }); });
    FormCreate();
    ScaleToOwnFont(this);
}

void TfrmCSV::FormCreate()
{
    // Columns start all ticked, groups all unticked: a plain export gives every column of the
    // current list.
    ApplyCheckCommand(1, lstColumn_);
    ReadGroup();
}

void TfrmCSV::ReadGroup()
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    for (const QString& name : names)
        AddChecked(lstGroup_, name, false);
}

void TfrmCSV::et1Click()
{
    lstGroup_->setEnabled(et2_->isChecked());
}

void TfrmCSV::ApplyCheckCommand(int command, QListWidget* list)
{
    // 1 ticks all, 0 unticks all and -1 inverts; another value leaves the list as it is.
    if (command != 1 && command != 0 && command != -1)
        return;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool checked = item->checkState() == Qt::Checked;
        // Under 0 both halves are false, so the item is cleared; under -1 a ticked item gives
        // false and an unticked one true.
        const bool now = command == 1 || (command == -1 && !checked);
        item->setCheckState(now ? Qt::Checked : Qt::Unchecked);
    }
}

int TfrmCSV::CountChecked(const QListWidget* list)
{
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        n += list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    return n;
}

void TfrmCSV::Button7Click()
{
    // Every use of the dialog starts with an empty name.
    const auto choice = platform_.dialogs->SaveFile({QStringLiteral("Save as..."),
                                                     QStringLiteral("CSV File (*.csv)|*.csv"),
                                                     QStringLiteral("*.CSV"),
                                                     {}});
    // A dismissed dialog keeps the location that was there before.
    if (choice && !choice->fileName.isEmpty())
        txtLoc_->setText(choice->fileName);
}

std::vector<bool> TfrmCSV::TickedColumns() const
{
    // One entry per column, ticked or not, so that index k still means column k.
    std::vector<bool> ticked;
    for (int k = 0; k < lstColumn_->count(); ++k)
        ticked.push_back(lstColumn_->item(k)->checkState() == Qt::Checked);
    return ticked;
}

void TfrmCSV::Button8Click()
{
    // Nothing to give: nothing is written, the dialog stays, and it says what is missing.
    const QString path = txtLoc_->text();
    // These checks come before any file is opened, so a refused export leaves the disk as it was.
    if (CountChecked(lstColumn_) == 0)
        return platform_.dialogs->Message(QStringLiteral("Tick at least one column to export."));
    if (path.isEmpty())
        return platform_.dialogs->Message(
            QStringLiteral("Choose the file to export to first (the button beside its box)."));
    // Ticks in the group list count only with et2_ chosen; they are collected either way and
    // ignored for the current list.
    const bool groups = et2_->isChecked();
    QStringList ticked;
    for (int i = 0; i < lstGroup_->count(); ++i)
        if (lstGroup_->item(i)->checkState() == Qt::Checked)
            ticked << lstGroup_->item(i)->text();
    // ticked.last() at the end relies on this: in group mode the list is never empty past here.
    if (groups && ticked.isEmpty())
        return platform_.dialogs->Message(QStringLiteral("Tick at least one group to export."));
    if (!groups && viewer_.Grid().RowCount() == 0)
        return platform_.dialogs->Message(
            QStringLiteral("The viewer lists no record: show a group or a tag first, or export "
                           "whole groups."));

    // Beside the window, from the rows as they are now (or each ticked group as Show lists it).
    // The old file is replaced only once the whole export is written: a failure, or Cancel,
    // leaves it as it was and no file behind.
    const GridRows current = groups ? GridRows() : viewer_.Rows();
    // Read before the work starts, like the path and the groups, so the task does not touch the
    // widgets.
    const std::vector<bool> columns = TickedColumns();
    const bool whole =
        BackgroundWork::Run(this, QStringLiteral("Exporting..."), [&](Progress& progress) {
            // Lives inside the task, so an exception destroys it uncommitted and its temporary
            // file goes. Declared before `csv`, it also outlives the writer that refers to it.
            SaveFile file(path);
            CsvWriter csv(file, columns);
            qint64 done = 0;
            // Gets the position reached so far, while Progress::Add wants the increase: calls with
            // 100 and then 250 add 100 and 150. The result is false once the user has cancelled.
            const auto step = [&](qint64 at) {
                progress.Add(at - done);
                done = at;
                return !progress.IsCancelled();
            };
            if (groups) {
                // Progress counts groups here and rows in the other branch. The callback for a
                // group's rows therefore ignores its argument and reports only whether to go on.
                progress.SetTotal(ticked.size());
                for (const QString& group : ticked) {
                    progress.Check();
                    csv.WriteRows(GroupRows(paths_, group),
                                  [&](int) { return !progress.IsCancelled(); });
                    // Adds exactly one, for the finished group. Its result can be ignored, since a
                    // Check follows in either case: at the next group or after the loop.
                    step(done + 1);
                }
            } else {
                progress.SetTotal(current.RowCount());
                csv.WriteRows(current, step);
            }
            // After a cancel the callbacks return false without throwing, so WriteRows may come
            // back with rows missing. This turns the cancel into an exception before such a file
            // could be committed.
            progress.Check();
            // Flush comes first so that what the writer still holds reaches the file. Commit then
            // also throws the error of a write that failed earlier.
            csv.Flush();
            file.Commit();
        });
    if (!whole)
        return; // cancelled: the file goes without replacing the old one
    // The viewer ends as the export left it: showing the last group it wrote.
    if (groups)
        viewer_.ShowGroup(ticked.last());
    platform_.dialogs->Information(QStringLiteral("Information"),
                                   QStringLiteral("Exporting process completed !"));
    accept();
}
