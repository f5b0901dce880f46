/*
 * Lets the user list records by group or by tag in a grid, and then sort, inspect and export that
 * list. A listing runs from btnScanClick through a background job into the model, and the request
 * is kept in shown_ so that Reshow can repeat it when a group changes. Selecting a row goes
 * through NxIDSelectCell, which sets the model's selected row, the photo and the buttons; the link
 * and Find Target handlers then work from that selected row. Find Target, Refresh, vCard and CSV
 * are passed on as signals, while the list export is done here. User actions mostly enter through
 * Run or Guarded with the platform's dialogs.
 */
#include "viewer/ViewerPage.h"

#include "widgets/Anchors.h"

#include "interchange/ListWriters.h"
#include "photo/PhotoDecoder.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "rules/ProfileLink.h"
#include "rules/ViewerModel.h"
#include "widgets/BackgroundWork.h"
#include "widgets/Guard.h"
#include "widgets/Named.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

ViewerPage::ViewerPage(const DataPaths& paths, const Platform& platform, QWidget* parent)
    : QWidget(parent), paths_(paths), platform_(platform), model_(new ViewerModel(this))
{
    // The order matters: BuildGrid ties the chooser's labels to their inputs, anchoring and
    // connecting need the finished controls, and ConnectControls needs the selection model that
    // exists once the grid has its model. The last call hides the controls of the mode that is not
    // chosen.
    BuildChooser();
    BuildGrid();
    QWidget* photo = BuildPhotoAndLinks();
    QWidget* vcard = BuildExports();
    AnchorControls(photo, vcard);
    ConnectControls();
    rGroupClick();
}

// The choice of what to show: by group or by tag, the group or the tags, Show and Refresh.
void ViewerPage::BuildChooser()
{
    rGroup_ = Named(new QRadioButton(QStringLiteral("Show by Group"), this), "rGroup");
    rGroup_->setChecked(true);
    rGroup_->setGeometry(8, 8, 120, 20);
    rTag_ = Named(new QRadioButton(QStringLiteral("Show by Tag"), this), "rTag");
    rTag_->setGeometry(136, 8, 120, 20);

    lblGroup_ = Named(new QLabel(QStringLiteral("Group  :"), this), "lblGroup");
    lblGroup_->setGeometry(8, 36, 50, 20);
    idvGroup_ = Named(new QComboBox(this), "IDVGroup");
    idvGroup_->setGeometry(60, 34, 200, 24);
    // Long group names: start and end shown, the list kept within the page.
    idvGroup_->view()->setTextElideMode(Qt::ElideMiddle);
    idvGroup_->view()->setMaximumWidth(560);
    lblTag_ = Named(new QLabel(QStringLiteral("Tag     :"), this), "lblTag");
    // The tag controls lie on the same spot as the group controls. Only one set is visible at a
    // time, and rGroupClick switches between them.
    lblTag_->setGeometry(8, 36, 50, 20);
    tag2_ = Named(new QLineEdit(this), "tag2");
    tag2_->setGeometry(60, 34, 200, 24);
    // Lets tag2KeyPress see Enter and Escape before the edit field does.
    tag2_->installEventFilter(this);
    lblSWC_ = Named(new QLabel(QStringLiteral("( Separate with Comma )"), this), "lblSWC");
    lblSWC_->setGeometry(60, 60, 200, 16);

    btnScan_ = Named(new QPushButton(QStringLiteral("Show"), this), "btnScan");
    btnScan_->setGeometry(268, 34, 70, 24);
    btnRefresh_ = Named(new QPushButton(QStringLiteral("Refresh"), this), "btnRefresh");
    btnRefresh_->setGeometry(344, 34, 70, 24);
    chkSTag_ = Named(new QCheckBox(QStringLiteral("Enable Built in Tag"), this), "chkSTag");
    chkSTag_->setGeometry(268, 8, 150, 20);
    chkSTag_->setChecked(true);
    chkSTag_->setToolTip(
        QStringLiteral("Auto include Gender, Nickname, Birthday (Date, Month, Year, Place), Blood "
                       "Group, Zodiac,\nCompany, Occupation, Phone Number, HP Number, Hobby, Fav. "
                       "Food, Fav. Drink, & Ambition"));

    auto* label25 = Named(new QLabel(QStringLiteral("ID List :"), this), "Label25");
    label25->setGeometry(8, 80, 80, 16);
    lblIDC_ = Named(new QLabel(QStringLiteral("[ 0 ]"), this), "lblIDC");
    lblIDC_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblIDC_->setGeometry(488, 80, 120, 16);
}

void ViewerPage::BuildGrid()
{
    nxID_ = Named(new QTableView(this), "NxID");
    // The captions name their inputs for screen readers (and Alt keys, had they any).
    lblGroup_->setBuddy(idvGroup_);
    lblTag_->setBuddy(tag2_);
    nxID_->setAccessibleName(QStringLiteral("ID List"));
    nxID_->setGeometry(8, 98, 600, 438);
    // Setting a model gives the view a new selection model. ConnectControls listens to that one,
    // so a model set later would need the connection made again.
    nxID_->setModel(model_);
    nxID_->setSelectionBehavior(QAbstractItemView::SelectRows);
    nxID_->setSelectionMode(QAbstractItemView::SingleSelection);
    nxID_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen with the arrows; Tab leaves the grid instead of walking its 27 columns.
    nxID_->setTabKeyNavigation(false);
    nxID_->setWordWrap(false);
    nxID_->verticalHeader()->hide();
    // Fixed row heights: a grid of 100,000 rows never measures its rows.
    nxID_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    nxID_->verticalHeader()->setDefaultSectionSize(20);
    nxID_->horizontalHeader()->setSectionsClickable(true);
    nxID_->horizontalHeader()->setSortIndicatorShown(false);
    // Each column at its designed width, or wider where its caption and the sort arrow beside
    // it need more ("B. Year" cut to "3. Yea" once sorted).
    QHeaderView* header = nxID_->horizontalHeader();
    // The arrow is switched on only for measuring, because the size hint leaves room for it only
    // while it is shown. It is off again afterwards, as nothing is sorted yet.
    header->setSortIndicatorShown(true);
    for (int c = 0; c < kViewerColumnCount; ++c)
        nxID_->setColumnWidth(
            c, qMax(ViewerColumns()[static_cast<size_t>(c)].width, header->sectionSizeHint(c)));
    header->setSortIndicatorShown(false);
}

QWidget* ViewerPage::BuildPhotoAndLinks()
{
    // The photo box on its panel, whose caption shows through while no picture is loaded.
    auto* panel2 = Named(new QLabel(QStringLiteral("128 x 128"), this), "Panel2");
    panel2->setGeometry(616, 98, 130, 130);
    panel2->setAlignment(Qt::AlignCenter);
    panel2->setFrameShape(QFrame::Panel);
    panel2->setFrameShadow(QFrame::Sunken);
    image1_ = Named(new QLabel(panel2), "Image1");
    // The panel is 130 pixels wide and high; one pixel on each side for its frame leaves the 128
    // of the caption.
    image1_->setGeometry(1, 1, 128, 128);
    image1_->setAlignment(Qt::AlignCenter);
    image1_->setAttribute(Qt::WA_TranslucentBackground);

    const struct {
        // For the three link buttons tag is the column whose text holds the address. 0 marks the
        // button that opens no link; column 0 is the group, so no link column can have that
        // number.
        const char* name;
        const char* hint;
        int tag;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"gtfb", "View Facebook Profile", kColFacebook, QStyle::SP_DirLinkIcon},
        {"gttw", "View Twitter Profile", kColTwitter, QStyle::SP_DirLinkIcon},
        {"gtweb", "Visit Website", kColWebsite, QStyle::SP_DriveNetIcon},
        {"btnFT", "Find Target", 0, QStyle::SP_FileDialogContentsView},
    };
    // Each button is 30 high with a gap of 4, so the four stand at 98, 132, 166 and 200, starting
    // level with the photo.
    int y = 98;
    for (const auto& b : buttons) {
        auto* button = Named(new QToolButton(this), b.name);
        button->setToolTip(QLatin1String(b.hint));
        button->setAccessibleName(QLatin1String(b.hint));
        button->setIcon(style()->standardIcon(b.icon));
        button->setGeometry(752, y, 30, 30);
        // Stays off until a row is selected; NxIDSelectCell then switches on those that have
        // something to open.
        button->setEnabled(false);
        y += 34;
        if (b.tag != 0)
            connect(button, &QToolButton::clicked, this, [this, tag = b.tag] {
                Guarded(*platform_.dialogs, [this, tag] { gotonet(tag); });
            });
    }
    // Looked up by the names in the table above, so a name changed there must be changed here too,
    // or the pointer is null.
    gtfb_ = findChild<QToolButton*>(QStringLiteral("gtfb"));
    gttw_ = findChild<QToolButton*>(QStringLiteral("gttw"));
    gtweb_ = findChild<QToolButton*>(QStringLiteral("gtweb"));
    btnFT_ = findChild<QToolButton*>(QStringLiteral("btnFT"));
    return panel2;
}

// The list's own exports, at the bottom right.
QWidget* ViewerPage::BuildExports()
{
    btnSLA_ = Named(new QPushButton(QStringLiteral("Save Current ID List as..."), this), "btnSLA");
    btnSLA_->setGeometry(616, 474, 176, 26);
    auto* vcard = Named(new QPushButton(QStringLiteral("Export vCard..."), this), "btnVCard");
    vcard->setToolTip(QStringLiteral("The listed contacts as a vCard file for other programs"));
    vcard->setGeometry(616, 442, 176, 26);
    // Passed on as a signal: the page does not write this file, and neither does it write the CSV
    // file of button3_.
    connect(vcard, &QPushButton::clicked, this, &ViewerPage::vCardExportRequested);
    button3_ = Named(new QPushButton(QStringLiteral("Export to CSV File"), this), "Button3");
    button3_->setGeometry(616, 506, 176, 26);
    return vcard;
}

void ViewerPage::AnchorControls(QWidget* panel2, QWidget* vcard)
{
    // The grid takes the room a larger window gives; the photo and buttons keep to its right.
    auto* anchors = new Anchors(this, kPageDesignSize);
    anchors->Add(nxID_, Anchors::All);
    // These keep their distance from the top right corner, the export buttons below from the
    // bottom right one. A new control beside the grid needs a line here, or the growing grid would
    // cover it.
    for (QWidget* right : {static_cast<QWidget*>(lblIDC_), static_cast<QWidget*>(panel2),
                           static_cast<QWidget*>(gtfb_), static_cast<QWidget*>(gttw_),
                           static_cast<QWidget*>(gtweb_), static_cast<QWidget*>(btnFT_)})
        anchors->Add(right, Anchors::Top | Anchors::Right);
    for (QWidget* corner : {static_cast<QWidget*>(vcard), static_cast<QWidget*>(btnSLA_),
                            static_cast<QWidget*>(button3_)})
        anchors->Add(corner, Anchors::Right | Anchors::Bottom);
}

void ViewerPage::ConnectControls()
{
    // Both radio buttons share a handler, which reads the mode from rGroup_. clicked comes only
    // from the user and not from setChecked, and ShowGroup relies on that when it switches the
    // mode for a moment.
    connect(rGroup_, &QRadioButton::clicked, this, [this] { Run(&ViewerPage::rGroupClick); });
    connect(rTag_, &QRadioButton::clicked, this, [this] { Run(&ViewerPage::rGroupClick); });
    connect(btnScan_, &QPushButton::clicked, this, [this] { Run(&ViewerPage::btnScanClick); });
    connect(btnRefresh_, &QPushButton::clicked, this,
            [this] { Run(&ViewerPage::btnRefreshClick); });
    connect(btnFT_, &QToolButton::clicked, this, [this] { Run(&ViewerPage::btnFTClick); });
    connect(btnSLA_, &QPushButton::clicked, this, [this] { Run(&ViewerPage::btnSLAClick); });
    connect(button3_, &QPushButton::clicked, this, &ViewerPage::csvExportRequested);
    // Follows the current cell, so moving with the arrow keys updates the photo and buttons just
    // as a click does.
    connect(nxID_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Run(&ViewerPage::NxIDSelectCell); });
    // The handler needs the column number, and Run takes only handlers without arguments.
    connect(nxID_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        Guarded(*platform_.dialogs, [this, column] { HeaderClick(column); });
    });
}

void ViewerPage::Run(void (ViewerPage::*handler)())
{
    RunGuarded(*platform_.dialogs, this, handler);
}

const GridView& ViewerPage::Grid() const
{
    return *model_;
}

GridRows ViewerPage::Rows() const
{
    return model_->Rows();
}

void ViewerPage::SetGroups(const QStringList& groups)
{
    idvGroup_->clear();
    idvGroup_->addItems(groups);
    // A combo box selects its first entry when an empty one is filled; this takes that back, so
    // that no group counts as chosen until the user picks one.
    idvGroup_->setCurrentIndex(-1);
}

void ViewerPage::UpdateGroups(const QStringList& groups)
{
    // Read before SetGroups, which empties the box. The index is kept apart from the text, so that
    // a box with no choice stays that way.
    const QString chosen = idvGroup_->currentText();
    const bool wasChosen = idvGroup_->currentIndex() >= 0;
    SetGroups(groups);
    // MatchFixedString ignores case, so a group renamed only in case stays chosen. A group that is
    // gone gives -1, which means no choice.
    if (wasChosen)
        idvGroup_->setCurrentIndex(idvGroup_->findText(chosen, Qt::MatchFixedString));
}

void ViewerPage::rGroupClick()
{
    const bool group = rGroup_->isChecked();
    idvGroup_->setVisible(group);
    lblGroup_->setVisible(group);
    for (QWidget* w : std::initializer_list<QWidget*>{tag2_, lblTag_, lblSWC_, chkSTag_})
        w->setVisible(!group);
    // Refresh belongs to the list of groups; in tag mode the groups are read from disk at every
    // Show.
    btnRefresh_->setEnabled(group);
}

void ViewerPage::btnRefreshClick()
{
    emit refreshRequested();
}

void ViewerPage::ClearPhoto()
{
    image1_->clear();
}

void ViewerPage::btnScanClick()
{
    // The old list, photo and buttons go first, before it is known whether there is anything to
    // show. Show without a tag or a chosen group therefore leaves an empty grid.
    ClearPhoto();
    for (QToolButton* b : {btnFT_, gtweb_, gtfb_, gttw_})
        b->setEnabled(false);
    model_->Clear();
    nxID_->horizontalHeader()->setSortIndicatorShown(false);

    const bool tagMode = rTag_->isChecked();
    if (tagMode ? tag2_->text().isEmpty() : idvGroup_->currentIndex() < 0)
        return;
    ShowRequest request;
    request.tagMode = tagMode;
    request.tagText = tag2_->text();
    request.builtInTags = chkSTag_->isChecked();
    if (tagMode) {
        // Every group on disk, whatever the list showed when it was last read.
        ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), request.groups);
    } else {
        request.groups << idvGroup_->currentText();
    }
    // Remembered for GroupChanged and Reshow. The list about to be made is current, so an older
    // mark to redo it no longer counts.
    shown_ = request;
    stale_ = false;
    // Beside the window: a large book takes a while to list, and the window keeps painting.
    // Cancelled, the grid stays empty and there is nothing to list again after a change.
    RecordTable table;
    // The job fills the local table and not the model, so the grid never shows a half-made list;
    // the model takes the table over only when the job ran to its end. The job refers to request
    // and table in this function, so it has to be over when Run returns.
    if (BackgroundWork::Run(this, QStringLiteral("Listing the records..."),
                            [&](Progress& progress) {
                                ListRecords(
                                    paths_, request, table, [](int) {}, &progress);
                            }))
        model_->Take(std::move(table));
    else
        shown_.reset();
    lblIDC_->setText(QStringLiteral("[ %1 ]").arg(model_->RowCount()));
}

void ViewerPage::GroupChanged(const QString& group)
{
    // A list by tag draws on every group, so any change can alter it; a list by group is affected
    // only by its own. The comparison ignores case, as the search in UpdateGroups does.
    if (!shown_ || !(shown_->tagMode || shown_->groups.contains(group, Qt::CaseInsensitive)))
        return;
    // A hidden page is only marked. Several changes in a row then cost one new listing, made by
    // showEvent when the page is next seen.
    if (isVisible())
        Reshow();
    else
        stale_ = true;
}

void ViewerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        Guarded(*platform_.dialogs, [this] { Reshow(); });
}

void ViewerPage::Reshow()
{
    // Cleared before the listing starts, so a listing that throws is not tried again each time the
    // page is shown.
    stale_ = false;
    if (!shown_)
        return;
    // The rows are about to be replaced, so the photo of the old selection and the sort arrow no
    // longer belong to what the grid shows.
    ClearPhoto();
    model_->Clear();
    nxID_->horizontalHeader()->setSortIndicatorShown(false);
    // The grid grows visibly on a long listing: it is drawn after each batch of rows, without
    // letting other events in, so nothing can start in the middle of the change that asked.
    model_->Show(paths_, *shown_, [this] { nxID_->viewport()->repaint(); });
    lblIDC_->setText(QStringLiteral("[ %1 ]").arg(model_->RowCount()));
}

bool ViewerPage::tag2KeyPress(int key)
{
    // Return is the main key and Enter the one on the number pad. The result true means that the
    // key is used up and must not reach the edit field.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Run(&ViewerPage::btnScanClick);
        return true;
    }
    if (key == Qt::Key_Escape) {
        tag2_->clear();
        return true;
    }
    return false;
}

bool ViewerPage::eventFilter(QObject* watched, QEvent* event)
{
    // The cast is valid only because the event type is tested first. Keys that tag2KeyPress does
    // not use go on to the edit field.
    if (watched == tag2_ && event->type() == QEvent::KeyPress &&
        tag2KeyPress(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ViewerPage::NxIDSelectCell()
{
    const QModelIndex current = nxID_->selectionModel()->currentIndex();
    // -1 stands for no selection here and in the model; gotonet and btnFTClick return at once when
    // they find it.
    const int r = current.isValid() ? current.row() : -1;
    model_->SetSelectedRow(r);
    btnFT_->setEnabled(r != -1);
    if (r == -1)
        return;
    // A link button works only if the record has text in that column, so each new row sets all
    // three again.
    gtweb_->setEnabled(!model_->CellText(kColWebsite, r).isEmpty());
    gtfb_->setEnabled(!model_->CellText(kColFacebook, r).isEmpty());
    gttw_->setEnabled(!model_->CellText(kColTwitter, r).isEmpty());
    // Cleared first, so that a record without a photo file shows the empty box and not the picture
    // of the row before.
    ClearPhoto();
    const QString group = model_->CellText(kColGroup, r);
    const QString record = model_->CellText(kColRecordName, r);
    if (const auto file = paths_.ExistingPhotoFile(group, record))
        image1_->setPixmap(QPixmap::fromImage(Photos::Load(*file).picture));
}

void ViewerPage::gotonet(int tag)
{
    const int r = model_->SelectedRow();
    if (r < 0)
        return;
    // tag is the number of a column, and its text is opened as it stands for the website. A
    // Facebook or Twitter entry is turned into a profile address by ProfileLink first.
    const QString value = model_->CellText(tag, r);
    QString address = value;
    if (!value.isEmpty() && tag == kColFacebook)
        address = ProfileLink(SocialSite::Facebook, value);
    else if (!value.isEmpty() && tag == kColTwitter)
        address = ProfileLink(SocialSite::Twitter, value);
    platform_.shell->OpenUrl(address);
}

void ViewerPage::btnFTClick()
{
    const int r = model_->SelectedRow();
    if (r < 0)
        return;
    // Sends the group and record name rather than the row number, which would mean another record
    // once the grid is sorted or listed again.
    emit findTargetRequested(model_->CellText(kColGroup, r), model_->CellText(kColRecordName, r));
}

void ViewerPage::HeaderClick(int column)
{
    if (column < 0 || column >= kViewerColumnCount)
        return;
    // 1 is ascending, -1 descending and 0 not sorted yet. Clicking Name, Name, Group, Name gives
    // ascending, descending, ascending and then descending again, since Name comes back with the
    // order it had last. The reference changes the stored value itself, so the choice is kept for
    // the next click.
    int& order = lastOrder_[static_cast<size_t>(column)];
    // The same header again reverses; another header sorts the way it did last, ascending the
    // first time.
    if (column == sortedColumn_)
        order = -order;
    else if (order == 0)
        order = 1;
    sortedColumn_ = column;
    model_->SortBy(column, order > 0);
    QHeaderView* header = nxID_->horizontalHeader();
    header->setSortIndicator(column, order > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
}

void ViewerPage::btnSLAClick()
{
    // The dialog starts with an empty name every time; an empty grid opens no dialog.
    if (model_->RowCount() == 0)
        return;
    const auto choice = platform_.dialogs->SaveFile(
        {QStringLiteral("Save List"),
         QStringLiteral("HTML File (*.html)|*.html|XML File (*.xml)|*.xml|Text File (*.txt)|*.txt"),
         QStringLiteral("html"),
         {}});
    if (!choice || choice->fileName.isEmpty())
        return;
    // The index counts from 1 in the order of the filters above, and is cast straight to ListType.
    // A filter added or moved there needs the same change in that type and in this range.
    if (choice->filterIndex < 1 || choice->filterIndex > 3)
        return;
    // Beside the window, from the rows as they are now; cancelled, no file is written.
    const GridRows rows = model_->Rows();
    const QDateTime now = QDateTime::currentDateTime();
    // Run gives false when the user cancels. The rows, the time and the choice are all fixed
    // before the job starts, and they stay alive until it has ended.
    if (!BackgroundWork::Run(this, QStringLiteral("Saving the list..."), [&](Progress& progress) {
            SaveList(rows, static_cast<ListType>(choice->filterIndex), choice->fileName, now,
                     &progress);
        })) {
        emit done(QStringLiteral("Saving cancelled: no file was written"));
        return;
    }
    // Reached only after a finished save; the count is that of the copied rows, not of the grid at
    // this moment.
    emit done(SavedMessage(rows.RowCount(), QStringLiteral("record"), choice->fileName));
}

void ViewerPage::ShowGroup(const QString& group)
{
    // A name that is not in the list gives -1, and btnScanClick then stops with an empty grid.
    idvGroup_->setCurrentIndex(idvGroup_->findText(group, Qt::MatchFixedString));
    const bool tagMode = rTag_->isChecked();
    // The export lists whole groups: Show in group mode, whatever mode the page is in.
    rGroup_->setChecked(true);
    btnScanClick();
    // Puts back the mode the user had. Since setChecked does not emit clicked, rGroupClick does
    // not run during the switch and the visible controls stay as they were. What is listed, and
    // remembered in shown_, is still the group.
    rTag_->setChecked(tagMode);
    rGroup_->setChecked(!tagMode);
}

QList<std::pair<QString, QString>> ViewerPage::ListedRecords() const
{
    // Group and record name of each row, in the order the grid shows them now, sorting included.
    // An empty grid gives an empty list.
    QList<std::pair<QString, QString>> out;
    const int rows = model_->rowCount();
    out.reserve(rows);
    for (int r = 0; r < rows; ++r)
        out.push_back({model_->CellText(kColGroup, r), model_->CellText(kColRecordName, r)});
    return out;
}
