#include "app/IdManagerPage.h"

#include "app/RecordList.h"
#include "editor/RecordEditor.h"
#include "filter/FilterBox.h"
#include "platform/Dialogs.h"
#include "store/Error.h"
#include "store/Groups.h"
#include "store/IniFile.h"
#include "store/Photo.h"
#include "store/Record.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

const QString kDefaultGroup = QStringLiteral("Rolvik");

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

IdManagerPage::IdManagerPage(const DataPaths& paths, const Platform& platform, QWidget* parent)
    : QWidget(parent), paths_(paths), platform_(platform)
{
    // Left column: group row, record name, buttons, record list, export, filter.
    auto* label23 = Named(new QLabel(QStringLiteral("Group : "), this), "Label23");
    label23->setGeometry(8, 11, 46, 20);
    cmbCategory_ = Named(new QComboBox(this), "cmbCategory");
    cmbCategory_->setGeometry(54, 8, 122, 24);
    ctAdd_ = Named(new QPushButton(QStringLiteral("+"), this), "ctAdd");
    ctAdd_->setToolTip(QStringLiteral("Add Group"));
    ctAdd_->setGeometry(180, 8, 20, 24);
    ctRemove_ = Named(new QPushButton(QStringLiteral("-"), this), "ctRemove");
    ctRemove_->setToolTip(QStringLiteral("Remove Group"));
    ctRemove_->setGeometry(202, 8, 20, 24);
    ctRename_ = Named(new QPushButton(QStringLiteral("*"), this), "ctRename");
    ctRename_->setToolTip(QStringLiteral("Rename Group"));
    ctRename_->setGeometry(224, 8, 20, 24);
    label23->setBuddy(cmbCategory_);

    rn_ = Named(new QLineEdit(this), "RN");
    auto* label16 = Named(new QLabel(QStringLiteral("&Record Name :"), this), "Label16");
    label16->setBuddy(rn_);
    label16->setGeometry(8, 38, 236, 16);
    rn_->setGeometry(8, 56, 236, 24);
    rn_->installEventFilter(this);

    add_ = Named(new QPushButton(QStringLiteral("Add"), this), "Add");
    addTo_ = Named(new QPushButton(QStringLiteral("Add to ..."), this), "Button4");
    remove_ = Named(new QPushButton(QStringLiteral("Remove"), this), "Remove");
    replace_ = Named(new QPushButton(QStringLiteral("Replace"), this), "Replace");
    int x = 8;
    for (QPushButton* b : {add_, addTo_, remove_, replace_}) {
        b->setGeometry(x, 84, 56, 26);
        x += 60;
    }
    // Copying to other groups comes with its own dialog; until then the button is off.
    addTo_->setEnabled(false);

    idList_ = Named(new RecordList(this), "IDList");
    idList_->setGeometry(8, 116, 236, 232);

    btnExport_ =
        Named(new QPushButton(QStringLiteral("Export Birthday to \"Dayloom\""), this), "btnExport");
    btnExport_->setGeometry(8, 352, 236, 26);
    btnExport_->setEnabled(false);

    filterBox_ = Named(new FilterBox(this), "FilterBox");
    filterBox_->setGeometry(8, 384, 236, 150);

    editor_ = Named(new RecordEditor(this), "RecordEditor");
    editor_->setGeometry(250, 8, 545, 473);

    connect(cmbCategory_, &QComboBox::activated, this,
            [this] { Run(&IdManagerPage::cmbCategoryChange); });
    connect(ctAdd_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctAddClick); });
    connect(ctRemove_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctRemoveClick); });
    connect(ctRename_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctRenameClick); });
    connect(add_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::AddData); });
    connect(replace_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ReplaceClick); });
    connect(remove_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::RemoveClick); });
    connect(idList_, &RecordList::userSelected, this, [this] { Run(&IdManagerPage::IDListClick); });
    connect(editor_, &RecordEditor::changePhotoClicked, this,
            [this] { Run(&IdManagerPage::CPhotoClick); });
    connect(filterBox_, &FilterBox::filterRequested, this,
            [this] { Run(&IdManagerPage::SFClick); });
    connect(filterBox_, &FilterBox::autoFilterRequested, this,
            [this] { Guarded(*platform_.dialogs, [this] { emit autoFilterRequested(); }); });
    connect(editor_, &RecordEditor::removePhotoClicked, this,
            [this] { Run(&IdManagerPage::RPhotoClick); });
}

void IdManagerPage::Run(void (IdManagerPage::*handler)())
{
    Guarded(*platform_.dialogs, [this, handler] { (this->*handler)(); });
}

bool IdManagerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rn_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Run(&IdManagerPage::AddData);
            return true;
        }
        if (key == Qt::Key_Escape) {
            rn_->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- groups --------------------------------------------------------------------------------

QString IdManagerPage::CurrentGroup() const
{
    return cmbCategory_->currentIndex() >= 0 ? cmbCategory_->currentText() : QString();
}

QString IdManagerPage::GroupFile() const
{
    const QString group = CurrentGroup();
    if (cmbCategory_->currentIndex() < 0 || !DataPaths::IsValidGroupName(group))
        return {};
    return paths_.GroupFile(group);
}

bool IdManagerPage::SelectGroup(const QString& name)
{
    const int index = cmbCategory_->findText(name, Qt::MatchFixedString);
    cmbCategory_->setCurrentIndex(index);
    return index >= 0;
}

void IdManagerPage::CheckMyID()
{
    Groups::CheckMyID(paths_);
}

void IdManagerPage::ReadCategory()
{
    QStringList names;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), names);
    cmbCategory_->clear();
    cmbCategory_->addItems(names);
    cmbCategory_->setCurrentIndex(-1);
}

void IdManagerPage::ReadMyID()
{
    const QString file = GroupFile();
    idList_->SetNames(file.isEmpty() ? QStringList() : IniFile(file).ReadSections());
}

void IdManagerPage::cmbCategoryChange()
{
    ReadMyID();
    emit autoFilterRequested();
}

void IdManagerPage::ctAddClick()
{
    const QString answer = platform_.dialogs->InputBox(
        QStringLiteral("Add Group"), QStringLiteral("Type group name !"), QString());
    if (answer.trimmed().isEmpty())
        return;
    CheckMyID();
    Groups::CreateGroupFile(paths_, answer);
    ReadCategory();
    SelectGroup(answer);
    ReadMyID();
}

void IdManagerPage::ctRemoveClick()
{
    if (!platform_.dialogs->ConfirmYesNo(
            QStringLiteral("Are you sure you want to remove this group ?")))
        return;
    if (cmbCategory_->currentIndex() >= 0)
        Groups::RemoveGroupFile(paths_, CurrentGroup());
    ReadCategory();
    if (cmbCategory_->count() > 0)
        cmbCategory_->setCurrentIndex(0);
    ReadMyID();
    emit autoFilterRequested();
}

void IdManagerPage::ctRenameClick()
{
    const QString current = CurrentGroup();
    const bool selected = cmbCategory_->currentIndex() >= 0;
    const QString answer =
        selected ? platform_.dialogs->InputBox(QStringLiteral("Rename Group"),
                                               QStringLiteral("Type new group name !"), current)
                 : QString();
    if (answer.trimmed().isEmpty())
        return;
    CheckMyID();
    Groups::RenameGroup(paths_, current, answer);
    ReadCategory();
    // A rename that could not be done keeps the group selected, so that the next save does
    // not land in another group.
    if (!SelectGroup(answer))
        SelectGroup(current);
    ReadMyID();
    emit autoFilterRequested();
}

// --- records -------------------------------------------------------------------------------

void IdManagerPage::AllClear()
{
    editor_->AllClear();
}

void IdManagerPage::ReadData(const QString& recordName)
{
    const QString file = GroupFile();
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    if (!snapshot.ReadString(recordName, QStringLiteral("Name"), QString()).isEmpty())
        editor_->LoadRecord(ReadRecord(snapshot, recordName));
    else
        editor_->DateChange();
}

void IdManagerPage::IDListClick()
{
    if (!idList_->HasSelection())
        return;
    const QString name = idList_->SelectedName();
    editor_->ClearPhoto();
    ReadData(name);
    rn_->setText(name);
    const QString group = CurrentGroup();
    if (cmbCategory_->currentIndex() < 0)
        return;
    if (const auto photo = paths_.ExistingPhotoFile(group, name))
        editor_->SetPhoto(Photos::Load(*photo));
}

void IdManagerPage::AddData()
{
    SaveRecord(QString());
}

void IdManagerPage::ReplaceClick()
{
    if (editor_->Record().Text(Field::Name).isEmpty())
        return;
    SaveRecord(idList_->HasSelection() ? idList_->SelectedName() : QString());
    emit autoFilterRequested();
}

// Saves the editor under the name in RN. With `replacing`, that record is taken out in the
// same rewrite of the group file, so a failed save loses nothing; its photo goes only after
// the new record is safely on disk.
void IdManagerPage::SaveRecord(const QString& replacing)
{
    const QString typed = rn_->text();
    const QString recordName = RecordNameFrom(typed);
    rn_->setText(recordName);
    const ContactRecord record = editor_->Record();
    if (record.Text(Field::Name).isEmpty() || recordName.isEmpty())
        return;

    if (cmbCategory_->currentIndex() < 0) {
        CheckMyID();
        Groups::CreateGroupFile(paths_, kDefaultGroup);
        ReadCategory();
        SelectGroup(kDefaultGroup);
    }
    const QString group = CurrentGroup();
    IniFile ini(paths_.GroupFile(group));
    IniFile::Batch batch(ini);
    if (!replacing.isEmpty())
        batch.EraseSection(replacing);
    WriteRecord(batch, recordName, record);
    batch.Commit();

    Groups::MakePhotoFolder(paths_, group);
    const Photo& photo = editor_->CurrentPhoto();
    QString written;
    if (!photo.IsEmpty()) {
        written = paths_.PhotoFile(group, recordName);
        Photos::Write(written, photo.bytes);
    }
    if (!replacing.isEmpty()) {
        // The replaced record's photo, and one named after the text as typed, unless that is
        // the photo just written.
        for (const QString& old : {replacing, typed}) {
            const auto path = paths_.ExistingPhotoFile(group, old);
            if (path && (written.isEmpty() || QFileInfo(*path) != QFileInfo(written)))
                Photos::Delete(*path);
        }
    }

    ReadMyID();
    emit autoFilterRequested();
    if (idList_->SelectName(recordName))
        IDListClick();
}

void IdManagerPage::RemoveClick()
{
    if (!idList_->HasSelection())
        return;
    const QString name = idList_->SelectedName();
    const QString group = CurrentGroup();
    IniFile(GroupFile()).EraseSection(name);
    ReadMyID();
    emit autoFilterRequested();
    if (const auto photo = paths_.ExistingPhotoFile(group, name))
        Photos::Delete(*photo);
}

void IdManagerPage::CPhotoClick()
{
    if (!idList_->HasSelection())
        return;
    const QString group = CurrentGroup();
    const QString record = idList_->SelectedName();
    Groups::MakePhotoFolder(paths_, group);
    const auto picked = platform_.dialogs->OpenFile({QStringLiteral("Browse"),
                                                     QStringLiteral("JPEG Picture (*.jpg)|*.jpg"),
                                                     QStringLiteral("*.jpg"),
                                                     {}});
    if (picked)
        editor_->SetPhoto(Photos::Load(*picked));
    if (!editor_->CurrentPhoto().IsEmpty())
        Photos::Write(paths_.PhotoFile(group, record), editor_->CurrentPhoto().bytes);
}

void IdManagerPage::RPhotoClick()
{
    if (!idList_->HasSelection())
        return;
    if (const auto photo = paths_.ExistingPhotoFile(CurrentGroup(), idList_->SelectedName()))
        Photos::Delete(*photo);
    editor_->ClearPhoto();
}

void IdManagerPage::SFClick()
{
    // One repaint at the end, also when a step fails.
    idList_->setUpdatesEnabled(false);
    const auto repaint = qScopeGuard([this] { idList_->setUpdatesEnabled(true); });
    AllClear();
    const QString file = GroupFile();
    const IniSnapshot snapshot = file.isEmpty() ? IniSnapshot() : IniFile(file).Snapshot();
    idList_->SetNames(FilterRecords(snapshot, filterBox_->Choice()));
}
