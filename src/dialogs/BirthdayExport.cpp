/*
 * Writes one birthday file per ticked group into the Birthday folder beside the calendar program
 * the user points to. The constructor builds the window and calls FormCreate, which lists the
 * groups and fills in the location from the registry; the Export button is enabled only while that
 * location is not blank. btnExportClick reads the widgets first, then runs the export as
 * background work that uses those values and reports through Progress.
 */
#include "dialogs/BirthdayExport.h"

#include "interchange/Birthdays.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "widgets/BackgroundWork.h"
#include "widgets/CheckList.h"
#include "widgets/FontScale.h"
#include "widgets/Named.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TfrmExport::TfrmExport(const DataPaths& paths, const Platform& platform,
                       std::function<int()> currentYear, QWidget* parent)
    : QDialog(parent), paths_(paths), platform_(platform), currentYear_(std::move(currentYear))
{
    setWindowTitle(QStringLiteral("Export to \"Dayloom - Birthday Manager\""));
    setFixedSize(420, 330);
    auto* locLabel = new QLabel(QStringLiteral("Location of Dayloom :"), this);
    locLabel->setGeometry(10, 8, 300, 18);
    txtMCLoc_ = Named(new QLineEdit(this), "txtMCLoc");
    locLabel->setBuddy(txtMCLoc_);
    txtMCLoc_->setGeometry(10, 28, 354, 24);
    auto* browse = Named(new QPushButton(QStringLiteral("..."), this), "frmExport");
    browse->setGeometry(370, 28, 40, 24);
    browse->setAccessibleName(QStringLiteral("Browse"));
    auto* listLabel = new QLabel(QStringLiteral("Group to Export :"), this);
    listLabel->setGeometry(10, 60, 300, 18);
    chkExpList_ = CheckList(this, "chkExpList");
    chkExpList_->setAccessibleName(QStringLiteral("Group to Export"));
    chkExpList_->setGeometry(10, 80, 400, 200);
    btnExport_ = Named(new QPushButton(QStringLiteral("Export"), this), "btnExport");
    btnExport_->setGeometry(246, 292, 80, 28);
    btnExport_->setEnabled(false);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    cancel->setGeometry(330, 292, 80, 28);

    connect(txtMCLoc_, &QLineEdit::textChanged, this, &TfrmExport::txtMCLocChange);
    connect(browse, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { frmExportClick(); }); });
    connect(btnExport_, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { btnExportClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow the connections: the location it sets emits textChanged, which is what enables
    // the Export button disabled above.
    FormCreate();
    ScaleToOwnFont(this);
}

void TfrmExport::FormCreate()
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    for (const QString& name : names)
        AddChecked(chkExpList_, name, false);
    // Dayloom keeps its own path here; this program only reads it.
    const QString stored =
        platform_.registry->ReadString(QStringLiteral("Tandrel"), QStringLiteral("12"));
    // Without a stored path the box stays empty and Export stays disabled until the user types or
    // browses.
    if (!stored.isEmpty())
        txtMCLoc_->setText(stored);
}

void TfrmExport::txtMCLocChange()
{
    // Trimming serves this test alone; the export uses the text as it was typed.
    btnExport_->setEnabled(!txtMCLoc_->text().trimmed().isEmpty());
}

void TfrmExport::frmExportClick()
{
    const auto picked =
        platform_.dialogs->OpenFile({QStringLiteral("Browse \"Dayloom.exe\""),
                                     QStringLiteral("Dayloom (Dayloom.exe)|Dayloom.exe"),
                                     QString(),
                                     {}});
    if (picked)
        txtMCLoc_->setText(*picked);
}

void TfrmExport::btnExportClick()
{
    // The folder part of the location, up to and including its last delimiter.
    const QString location = QDir::fromNativeSeparators(txtMCLoc_->text());
    // "C:\Apps\Dayloom.exe" gives "C:/Apps/Birthday". What follows the last slash is taken for a
    // file name, so a bare folder needs its closing slash: "C:/Apps" gives "C:/Birthday".
    const QString folder =
        location.left(location.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("Birthday");
    // Ticks and year are read here, before the work starts, so the task touches no widget and
    // every group is exported with the same year.
    const QStringList groups = Checked(chkExpList_);
    const int year = currentYear_();
    // Beside the window; a Cancel stops before the next group (those written stay written).
    const bool whole = BackgroundWork::Run(
        this, QStringLiteral("Exporting birthdays..."), [&](Progress& progress) {
            progress.SetTotal(groups.size());
            for (const QString& group : groups) {
                // Stays outside the try below: Cancelled is a std::runtime_error, and the catch
                // there would swallow it and let the export run on.
                progress.Check();
                // Counts a group as it begins. If this step reaches the limit of CancelAfter, the
                // group is still written and the next Check stops the loop.
                progress.Add();
                QDir().mkdir(folder); // one level; a failure shows in the write below
                try {
                    ExportBirthdays(paths_.GroupFile(group),
                                    folder + QLatin1Char('/') + group + QStringLiteral(".dat"),
                                    year);
                } catch (const std::exception&) {
                    // A file that cannot be written is left out; the other groups go on.
                }
            }
        });
    // A group left out for an error does not keep the dialog open; a cancelled run does, with its
    // ticks and location still in place for another try.
    if (whole)
        accept();
}
