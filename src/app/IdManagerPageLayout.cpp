/*
 * Builds the contact page: the constructor creates the controls at fixed design positions, wires
 * them to handlers defined elsewhere in the class, and then sets up the watch on the data folder.
 * User actions go through Run, or through Guarded where an argument has to be passed on. Changes
 * on disk take a longer way, from watcher to settle timer to FilesChanged, whose background read
 * comes back through reader_ to GroupRead. The order in the constructor matters, because
 * connecting and taking the baseline both need the controls to exist.
 */
#include "app/IdManagerPage.h"

#include "app/RecordList.h"
#include "editor/RecordEditor.h"
#include "filter/FilterBox.h"
#include "platform/Shell.h"
#include "widgets/Anchors.h"
#include "widgets/Guard.h"
#include "widgets/Named.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

// The page's controls and their connections to the handlers, apart from what the handlers do.

IdManagerPage::IdManagerPage(Book& book, const Platform& platform, QWidget* parent)
    : QWidget(parent), book_(book), paths_(book.Paths()), platform_(platform)
{
    // The pointers that ConnectControls and KeepBaseline use are set in here, so it has to run
    // first.
    BuildControls();
    ConnectControls();
    ObserveBook();
    // The untouched editor becomes the state MayLeaveEditor compares with, and the empty name says
    // that no saved record stands behind it. GroupRead also returns early on an empty name, so a
    // new record is never reported as removed elsewhere.
    KeepBaseline(QString());
    // Another window or program writing the data folder: what is shown follows, once the
    // writes have settled.
    watcher_ = new QFileSystemWatcher(this);
    // Starting a running timer begins its wait again, so a burst of writes ends in one call. With
    // signals at 0, 100 and 250 ms, FilesChanged runs once, at about 550 ms.
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(300);
    // QTimer::start is overloaded. The version without arguments is picked, which drops the path
    // the signal carries; FilesChanged looks at the whole folder anyway.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
    connect(settle_, &QTimer::timeout, this, [this] { Run(&IdManagerPage::FilesChanged); });
    // The watched paths include the file of the group shown, so they have to be set anew when
    // another group is chosen.
    connect(&book_, &Book::currentGroupChanged, this, &IdManagerPage::Watch);
    reader_ = new ListingReader(
        [this](ListingReader::Result& read) {
            // GroupRead rethrows an error that the background read ran into. Guarded has to stand
            // here, since no Run surrounds this callback.
            Guarded(*platform_.dialogs, [&] { GroupRead(read); });
        },
        this);
    // The first set of paths. Watch asks watcher_ what it holds already, so it cannot come before
    // the watcher is made.
    Watch();
}

void IdManagerPage::BuildControls()
{
    // Left column: group row, record name, buttons, record list, export, filter.
    BuildGroupRow();
    // Qt's default Tab order is the order in which widgets are created. Moving these Build calls,
    // or the creations inside them, changes the way Tab walks through the page.
    BuildRecordColumn();
    // The editor, and under it the preview, Undo, the people search and the exchange menu.
    editor_ = Named(new RecordEditor(this), "RecordEditor");
    // The right edge, 250 + 545 = 795, is also that of the Import/Export button below (700 + 95).
    // The lower edge at 481 leaves 7 pixels above the row at 488.
    editor_->setGeometry(250, 8, 545, 473);
    BuildUnderEditor();
    // No member holds this button, so it is handed on to AnchorControls by hand.
    QWidget* exchange = BuildExchangeMenu();
    AnchorControls(exchange);
}

void IdManagerPage::BuildGroupRow()
{
    auto* label23 = Named(new QLabel(QStringLiteral("Group : "), this), "Label23");
    label23->setGeometry(8, 11, 46, 20);
    cmbCategory_ = Named(new QComboBox(this), "cmbCategory");
    // The box shows the book's own model instead of a copy, so groups added, removed or renamed in
    // that model appear here without the page filling the box.
    cmbCategory_->setModel(book_.GroupModel());
    cmbCategory_->setGeometry(54, 8, 122, 24);
    // A group name of hundreds of characters shows its start and end, and its list stays
    // within the page instead of running off the window.
    cmbCategory_->view()->setTextElideMode(Qt::ElideMiddle);
    cmbCategory_->view()->setMaximumWidth(560);
    // Three buttons of 20 with gaps of 2 start at 180, 202 and 224. The last ends at 244, the
    // right edge of the whole left column.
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
}

void IdManagerPage::BuildRecordColumn()
{
    rn_ = Named(new QLineEdit(this), "RN");
    auto* label16 = Named(new QLabel(QStringLiteral("&Record Name :"), this), "Label16");
    // The & in the label makes Alt+R a shortcut, and the buddy is where it puts the focus. Without
    // a buddy the key would do nothing.
    label16->setBuddy(rn_);
    label16->setGeometry(8, 38, 236, 16);
    rn_->setGeometry(8, 56, 236, 24);
    // Events for this box pass through the page's eventFilter before the box itself gets them.
    rn_->installEventFilter(this);

    add_ = Named(new QPushButton(QStringLiteral("Add"), this), "Add");
    addTo_ = Named(new QPushButton(QStringLiteral("Add to ..."), this), "Button4");
    remove_ = Named(new QPushButton(QStringLiteral("Remove"), this), "Remove");
    replace_ = Named(new QPushButton(QStringLiteral("Replace"), this), "Replace");
    // Buttons 56 wide at steps of 60 stand at 8, 68, 128 and 188. The last ends at 244, flush with
    // the name box above (8 + 236); a fifth would run into the editor.
    int x = 8;
    for (QPushButton* b : {add_, addTo_, remove_, replace_}) {
        b->setGeometry(x, 84, 56, 26);
        x += 60;
    }

    idList_ = Named(new RecordList(this), "IDList");
    // The list has no label as its buddy, so a screen reader gets its name from here.
    idList_->setAccessibleName(QStringLiteral("Records"));
    idList_->setGeometry(8, 116, 236, 232);

    btnExport_ =
        Named(new QPushButton(QStringLiteral("Export Birthday to \"Dayloom\""), this), "btnExport");
    btnExport_->setGeometry(8, 352, 236, 26);

    filterBox_ = Named(new FilterBox(this), "FilterBox");
    filterBox_->setGeometry(8, 384, 236, 150);
}

void IdManagerPage::BuildUnderEditor()
{
    // Under the editor: the preview and the people search.
    preview_ = Named(new QPushButton(QStringLiteral("Preview"), this), "Preview");
    preview_->setGeometry(250, 488, 56, 26);
    // Undo, with the group's history under its arrow.
    undo_ = Named(new QToolButton(this), "btnUndo");
    undo_->setText(QStringLiteral("Undo"));
    undo_->setToolTip(QStringLiteral("Take back the last change to this group (Ctrl+Z)"));
    // A click on the button's face emits clicked, which ConnectControls ties to UndoClick; the
    // arrow opens the menu and undoes nothing.
    undo_->setPopupMode(QToolButton::MenuButtonPopup);
    undo_->setGeometry(309, 488, 58, 26);
    // setMenu does not take ownership, so the menu is made a child of the button and is deleted
    // with it.
    auto* history = new QMenu(undo_);
    QAction* showHistory = history->addAction(QStringLiteral("History of This Group..."));
    showHistory->setObjectName(QStringLiteral("actHistory"));
    connect(showHistory, &QAction::triggered, this, [this] { Run(&IdManagerPage::HistoryClick); });
    undo_->setMenu(history);
    // Ctrl+Z in a text box stays that box's own undo: a box takes the key before the page does.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    // The key works while the focus is on this page or inside it, so Ctrl+Z pressed on another
    // page of the window does not undo a change made here.
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] { Run(&IdManagerPage::UndoClick); });
    button2_ = Named(new QPushButton(QStringLiteral("Search this Person"), this), "Button2");
    button2_->setGeometry(370, 488, 114, 26);
    cmbON_ = Named(new QComboBox(this), "cmbON");
    cmbON_->addItems({QStringLiteral("On Facebook"), QStringLiteral("On Twitter")});
    cmbON_->setGeometry(487, 489, 100, 24);
    cmbBy_ = Named(new QComboBox(this), "cmbBy");
    cmbBy_->addItems(
        {QStringLiteral("By Name"), QStringLiteral("By Nick Name"), QStringLiteral("By E-Mail")});
    cmbBy_->setGeometry(590, 489, 108, 24);
}

// "Import/Export": contacts to and from other programs.
QWidget* IdManagerPage::BuildExchangeMenu()
{
    auto* exchange = Named(new QToolButton(this), "btnExchange");
    exchange->setText(QStringLiteral("Import/Export"));
    exchange->setToolTip(
        QStringLiteral("Contacts to and from other programs (vCard, iCalendar, CardDAV)"));
    // The button has no action of its own: pressing it opens the menu at once, and clicked needs
    // no handler.
    exchange->setPopupMode(QToolButton::InstantPopup);
    exchange->setGeometry(700, 488, 95, 26);
    auto* menu = new QMenu(exchange);
    // One row for each menu entry: object name, text shown, handler. The two strings go through
    // QLatin1String, so they must stay within Latin-1, and a handler must be a member without
    // arguments for Run to take it.
    const struct {
        const char* name;
        const char* text;
        void (IdManagerPage::*handler)();
    } actions[] = {
        {"actExportVCard", "Export Groups to vCard...", &IdManagerPage::ExportGroupsVCard},
        {"actImportVCard", "Import vCard into This Group...", &IdManagerPage::ImportVCard},
        {"actExportICal", "Export Birthdays to iCalendar...",
         &IdManagerPage::ExportBirthdaysCalendar},
        {"actSync", "Sync This Group with a CardDAV Server...", &IdManagerPage::SyncClick},
        {"actFindDuplicates", "Find Duplicates...", &IdManagerPage::FindDuplicatesClick},
        {"actUpcomingBirthdays", "Upcoming Birthdays...", &IdManagerPage::UpcomingBirthdaysClick},
    };
    for (const auto& a : actions) {
        QAction* action = menu->addAction(QLatin1String(a.text));
        action->setObjectName(QLatin1String(a.name));
        // The handler is copied into the lambda. The table is a local array that is gone once this
        // function returns, so a captured reference to a would dangle by the time the entry is
        // clicked.
        connect(action, &QAction::triggered, this, [this, handler = a.handler] { Run(handler); });
    }
    exchange->setMenu(menu);
    return exchange;
}

void IdManagerPage::AnchorControls(QWidget* exchange)
{
    // In a larger window the record list grows down and the editor takes the rest; what stands
    // under them keeps to the bottom.
    auto* anchors = new Anchors(this, kPageDesignSize);
    // The list takes up the extra height and what stands below it moves down by the same amount.
    // On a page 100 pixels taller the list grows from 232 to 332 and the export button moves from
    // 352 to 452, so the gap of 4 stays.
    anchors->Add(idList_, Anchors::Left | Anchors::Top | Anchors::Bottom);
    anchors->Add(btnExport_, Anchors::Left | Anchors::Bottom);
    anchors->Add(filterBox_, Anchors::Left | Anchors::Bottom);
    anchors->Add(editor_, Anchors::All);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget* under : {static_cast<QWidget*>(preview_), static_cast<QWidget*>(undo_),
                           static_cast<QWidget*>(button2_), static_cast<QWidget*>(cmbON_),
                           static_cast<QWidget*>(cmbBy_), static_cast<QWidget*>(exchange)})
        anchors->Add(under, Anchors::Left | Anchors::Bottom);
}

void IdManagerPage::ConnectControls()
{
    // activated comes when the user picks an entry, even the one already shown, but not when code
    // changes the index. A group selected through the book therefore does not run the handler
    // again.
    connect(cmbCategory_, &QComboBox::activated, this,
            [this] { Run(&IdManagerPage::cmbCategoryChange); });
    connect(ctAdd_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctAddClick); });
    connect(ctRemove_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctRemoveClick); });
    connect(ctRename_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ctRenameClick); });
    connect(add_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::AddData); });
    connect(replace_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::ReplaceClick); });
    connect(remove_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::RemoveClick); });
    // The list keeps this signal silent while code changes its selection. RecordChosen can
    // therefore select a record or clear the selection without being called again from inside
    // itself.
    connect(idList_, &RecordList::userSelected, this,
            [this] { Run(&IdManagerPage::RecordChosen); });
    connect(editor_, &RecordEditor::changePhotoClicked, this,
            [this] { Run(&IdManagerPage::CPhotoClick); });
    connect(button2_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::Button2Click); });
    connect(preview_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::PreviewClick); });
    connect(undo_, &QToolButton::clicked, this, [this] { Run(&IdManagerPage::UndoClick); });
    connect(addTo_, &QPushButton::clicked, this, [this] { Run(&IdManagerPage::Button4Click); });
    connect(btnExport_, &QPushButton::clicked, this,
            [this] { Run(&IdManagerPage::btnExportClick); });
    // The signal carries an address, which Run cannot pass on, so the lambda calls Guarded itself.
    connect(editor_, &RecordEditor::openRequested, this, [this](const QString& address) {
        Guarded(*platform_.dialogs, [this, &address] { platform_.shell->OpenUrl(address); });
    });
    connect(filterBox_, &FilterBox::filterRequested, this,
            [this] { Run(&IdManagerPage::SFClick); });
    // The page only relays this request. The main window's slot runs inside the emit and calls
    // back into the page's AutoFilter, so this Guarded surrounds that work too.
    connect(filterBox_, &FilterBox::autoFilterRequested, this,
            [this] { Guarded(*platform_.dialogs, [this] { emit autoFilterRequested(); }); });
    connect(editor_, &RecordEditor::removePhotoClicked, this,
            [this] { Run(&IdManagerPage::RPhotoClick); });
    // The keys people expect: Delete in the list removes (as Remove, with its Undo hint), Ctrl+N
    // begins a new record (CLEAR DATA), Ctrl+S saves it (Add).
    auto* deleteKey = new QShortcut(QKeySequence::Delete, idList_);
    // Works only while the list itself has the focus. A wider context would let Delete pressed in
    // a text box remove a whole record.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] { Run(&IdManagerPage::RemoveClick); });
    auto* newKey = new QShortcut(QKeySequence::New, this);
    newKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newKey, &QShortcut::activated, editor_, &RecordEditor::ClearClick);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { Run(&IdManagerPage::AddData); });
    // Its hint says it is how a new record begins: the record name and the selection go too, so
    // that Add never saves over the record shown before.
    connect(editor_, &RecordEditor::cleared, this, [this] {
        // ClearSelection emits no userSelected, so no record is loaded into the editor just
        // cleared. The baseline is taken from that cleared editor, so leaving it without typing
        // asks nothing, and its empty name keeps a later save from being tied to the former
        // record.
        rn_->clear();
        idList_->ClearSelection();
        KeepBaseline(QString());
    });
}
