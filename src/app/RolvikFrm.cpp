/*
 * Puts together the main window: header, navigation column, a stack of pages with hidden tabs, and
 * the status bar. The constructor lays everything out at design size, scales it to the font and
 * fits it to the screen, and FormCreate then opens the book and starts search, automatic sync and
 * birthday reminder. The manager page works on the window's one Book, while the viewer is kept in
 * step by signals connected here, and searches, syncs and drops are also routed to the pages from
 * here. Teardown has a fixed order, because the pages use members that would otherwise be
 * destroyed before them.
 */
#include "app/RolvikFrm.h"

#include "app/BirthdayReminder.h"
#include "widgets/BackgroundWork.h"

#include "BuildSettings.h"
#include "app/HeaderBar.h"
#include "app/IdManagerPage.h"
#include "app/NavigationColumn.h"
#include "app/SearchBox.h"
#include "app/StatusBar.h"
#include "book/DataFolder.h"
#include "book/Groups.h"
#include "book/History.h"
#include "book/Records.h"
#include "core/SaveFile.h"
#include "dialogs/CsvExport.h"
#include "dialogs/ImportReportDialog.h"
#include "dialogs/SyncDialog.h"
#include "interchange/Interchange.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "supportpages/AboutDialog.h"
#include "supportpages/DonatePrompt.h"
#include "supportpages/MorePages.h"
#include "supportpages/SupportPage.h"
#include "supportpages/SupportWidgets.h"
#include "sync/AutoSync.h"
#include "update/UpdateChecker.h"
#include "viewer/ViewerPage.h"
#include "widgets/Anchors.h"
#include "widgets/FontScale.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The size the window opens at: every page is drawn for it.
constexpr QSize kDesignSize(943, 624);
// Taken off the design height for the body: 624 - 22 leaves the 602 that the pages are drawn for.
constexpr int kStatusHeight = 22;

// The values are build settings pasted in as macros. QStringLiteral accepts nothing but a string
// literal, so each setting has to be defined with its quotes, the number for mobile credit
// included.
SupportAddresses BuiltAddresses()
{
    SupportAddresses a;
    a.home = QStringLiteral(ROLVIK_HOME_URL);
    a.support = QStringLiteral(ROLVIK_SUPPORT_URL);
    a.socialPage = QStringLiteral(ROLVIK_SOCIAL_PAGE_URL);
    a.forum = QStringLiteral(ROLVIK_FORUM_URL);
    a.shareBase = QStringLiteral(ROLVIK_SHARE_URL);
    a.statusBase = QStringLiteral(ROLVIK_STATUS_URL);
    a.shortLink = QStringLiteral(ROLVIK_SHORT_LINK);
    a.directoryBase = QStringLiteral(ROLVIK_DIRECTORY_URL);
    a.walletSignUp = QStringLiteral(ROLVIK_WALLET_SIGNUP_URL);
    a.bitcoin = QStringLiteral(ROLVIK_BITCOIN_ADDRESS);
    a.litecoin = QStringLiteral(ROLVIK_LITECOIN_ADDRESS);
    a.dogecoin = QStringLiteral(ROLVIK_DOGECOIN_ADDRESS);
    a.coinPaymentsBase = QStringLiteral(ROLVIK_COINPAYMENTS_URL);
    a.coinPaymentsMerchant = QStringLiteral(ROLVIK_COINPAYMENTS_MERCHANT);
    a.coinPaymentsSignUp = QStringLiteral(ROLVIK_COINPAYMENTS_SIGNUP_URL);
    a.payeerDonate = QStringLiteral(ROLVIK_PAYEER_DONATE_URL);
    a.payeerSignUp = QStringLiteral(ROLVIK_PAYEER_SIGNUP_URL);
    a.skrillBase = QStringLiteral(ROLVIK_SKRILL_URL);
    a.skrillAccount = QStringLiteral(ROLVIK_SKRILL_ACCOUNT);
    a.skrillSignUp = QStringLiteral(ROLVIK_SKRILL_SIGNUP_URL);
    a.mobileCredit = QStringLiteral(ROLVIK_MOBILE_CREDIT_NUMBER);
    return a;
}

} // namespace

// With a parent, as IconDblClick passes, a plain QWidget would be drawn inside that parent;
// Qt::Window makes it a window of its own that the parent still owns.
TRolvikFrm::TRolvikFrm(const QString& appDir, const QString& programFile, const Platform& platform,
                       QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()), programFile_(programFile),
      platform_(platform), book_(appDir), searchService_(book_.Paths()),
      addresses_(BuiltAddresses())
{
    setWindowTitle(QStringLiteral("Rolvik"));
    // setWindowFlags replaces the flags given to the base class, so Qt::Window has to be named
    // again.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(ProgramIcon(32)));
    setAcceptDrops(true); // vCard files dropped import into the group shown
    auto ahead = std::make_unique<ListingAhead>(paths_);

    // Everything above the status bar lies on a body drawn for 943 x 602, which grows with the
    // window (Anchors) and scrolls where the screen is too small for it (1.5 x scale on a
    // 1400 x 900 screen), so the status bar stays in view.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("Body"));
    body->setMinimumSize(kDesignSize.width(), kDesignSize.height() - kStatusHeight);
    // The body has its design size from here on, because Anchors below takes body->size() as the
    // size the controls were placed for.
    body->resize(body->minimumSize());
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("BodyScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The body follows the size of the scroll area but stops at its minimum size. In a smaller
    // area scroll bars appear instead of squeezed pages.
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus); // a stop of Tab that does nothing

    header_ = new HeaderBar(body);
    // The header is 56 high, and the column and the pages begin at 56 below it. The pages end at
    // 56 + 546 = 602, the bottom of the body.
    header_->setGeometry(0, 0, kDesignSize.width(), 56);
    connect(header_->Button("btnAbout"), &QToolButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { btnAboutClick(); }); });
    connect(header_->Button("btnDonate"), &QToolButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { Button1Click2(); }); });
    connect(header_->Button("btnUpdate"), &QToolButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { btnUpdateClick(); }); });
    connect(header_->Button("btnHome"), &QToolButton::clicked, this, [this] {
        Guarded(*platform_.dialogs,
                [this] { platform_.shell->OpenUrl(QStringLiteral(ROLVIK_HOME_URL)); });
    });
    connect(header_, &HeaderBar::iconDoubleClicked, this, &TRolvikFrm::IconDblClick);
    connect(header_, &HeaderBar::versionDoubleClicked, this, &TRolvikFrm::Label21DblClick);

    navigation_ = new NavigationColumn(body);
    navigation_->setGeometry(0, 56, 143, 547);
    connect(navigation_, &NavigationColumn::menuSelected, this, &TRolvikFrm::MenuSelect);

    BuildPages(body);
    // The listing was made before the controls were; it can be handed over now that manager_
    // exists, and has to be before FormCreate opens the book.
    manager_->ListAhead(std::move(ahead));
    search_ = new SearchBox(searchService_, body, header_);
    header_->PlaceSearch(search_);
    connect(search_, &SearchBox::openRequested, this, &TRolvikFrm::OpenFound);
    auto* find = new QShortcut(QKeySequence::Find, this);
    // The old search text is selected, so typing replaces it at once.
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    auto* anchors = new Anchors(body, body->size());
    anchors->Add(header_, Anchors::Left | Anchors::Top | Anchors::Right);
    anchors->Add(navigation_, Anchors::Left | Anchors::Top | Anchors::Bottom);
    anchors->Add(pageControl_, Anchors::All);
    // Drawn for the design font, the whole body grows with a larger one.
    const double scale = FontScale(font());
    // Scaling comes after the header, column, pages and search box are placed and anchored at
    // design size; a control added to the body later would keep its unscaled geometry.
    ScaleToFont(body, scale);
    // The body was made without a parent; from here the scroll area owns it.
    scroller->setWidget(body);

    sb_ = new StatusBar(platform_.status, this);
    sb_->setFixedHeight(kStatusHeight);
    // The status bar lies outside the body, so the scaling above did not reach it.
    ScaleToFont(sb_, scale);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives spare height to the scroller, while the status bar keeps its fixed
    // height.
    layout->addWidget(scroller, 1);
    layout->addWidget(sb_);

    // QSize rounds when multiplied: at a scale of 1.5, 943 x 624 becomes 1415 x 936.
    designSize_ = kDesignSize * scale;
    resize(designSize_);
    FitScreen();

    // Stands last because it uses the pages, the header, the search box and the status bar, and
    // may open dialogs over the window.
    FormCreate();
}

// Left to itself, QWidget deletes its children after the members of this class are gone, so the
// pages would outlive book_ and searchService_. The children are therefore deleted by hand. Direct
// children are enough, since each takes what lies under it along; a recursive list would hold
// pointers already deleted by then. A second window opened from this one is a direct child too and
// goes with it.
TRolvikFrm::~TRolvikFrm()
{
    // A sync under way stops at its next step; nothing it reports reaches a page any more.
    autoSync_.reset();
    // The handler of told writes to sb_, which is among the children deleted next.
    reminder_.reset();
    // The pages observe the book and ask the search: they go first, while both are there.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TRolvikFrm::FitScreen()
{
    // The window opens at its designed size, and may not be made smaller, unless the screen
    // cannot hold it; then it opens as large as the screen allows and scrolls.
    QSize size = designSize_;
    // Without a screen the design size stays and the window is not moved.
    if (QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // What the window manager's frame and title take, before the window has a frame.
        const QSize frame(16, 40);
        // On a free area of 1400 x 900 at a scale of 1.5, the wanted 1415 x 936 is cut to 1384 x
        // 860. On a large screen boundedTo changes nothing.
        size = size.boundedTo(room.size() - frame);
        resize(size);
        // rect() has the new size already, so the order of resize and move counts. In the example
        // the window goes to (8, 20), half of what was kept back for the frame on either side.
        move(room.center() - rect().center());
    }
    // The minimum is the size just fitted rather than the design size, which a small screen could
    // not show.
    setMinimumSize(size);
}

void TRolvikFrm::BuildPages(QWidget* body)
{
    pageControl_ = new QTabWidget(body);
    pageControl_->setObjectName(QStringLiteral("PageControl1"));
    pageControl_->setGeometry(144, 56, 799, 546);
    // Pages are changed through the navigation column and by code, not by tabs.
    pageControl_->tabBar()->hide();
    // With its tabs hidden it could take the focus only to lose it, which stopped Tab there.
    pageControl_->setFocusPolicy(Qt::NoFocus);
    // Takes away the frame around the pages, so they get the whole area.
    pageControl_->setDocumentMode(true);

    manager_ = new IdManagerPage(book_, platform_);
    // MenuSelect finds pages by object name. The names given here have to match its table, or the
    // button of that page does nothing.
    manager_->setObjectName(QStringLiteral("TabSheet1"));
    viewer_ = new ViewerPage(paths_, platform_);
    viewer_->setObjectName(QStringLiteral("TabSheet2"));
    pageControl_->addTab(manager_, QStringLiteral("ID Manager"));
    pageControl_->addTab(viewer_, QStringLiteral("ID Viewer"));
    // An empty page, reached by the button with Tag 3.
    auto* icc = new QWidget;
    icc->setObjectName(QStringLiteral("shtICC"));
    pageControl_->addTab(icc, QStringLiteral("ID Card Creator"));
    support_ = new SupportPage(platform_, addresses_);
    pageControl_->addTab(support_, QStringLiteral("Support Us!"));
    more_ = new MoreSoftwarePage(platform_, QStringLiteral("Rolvik"));
    pageControl_->addTab(more_, QStringLiteral("More Software"));
    contrib_ = new ContributorPage(platform_);
    pageControl_->addTab(contrib_, QStringLiteral("Contributor"));
    // The support and contributor pages lead to each other through the window, neither knowing the
    // other.
    connect(support_, &SupportPage::contributorListRequested, this, &TRolvikFrm::sBitBtn6Click);
    connect(contrib_, &ContributorPage::supportRequested, this, &TRolvikFrm::btnHTSUClick);
    connect(manager_, &IdManagerPage::autoFilterRequested, this, &TRolvikFrm::AutoFilter);
    connect(viewer_, &ViewerPage::refreshRequested, this, &TRolvikFrm::RefreshViewer);
    // What was done, said without interrupting: the status bar's message, for a few seconds.
    connect(manager_, &IdManagerPage::done, this, &TRolvikFrm::ShowDone);
    connect(viewer_, &ViewerPage::done, this, &TRolvikFrm::ShowDone);
    // The viewer lists the groups as they are, not as they were at start.
    connect(manager_, &IdManagerPage::groupsChanged, this,
            [this] { viewer_->UpdateGroups(manager_->GroupNames()); });
    connect(viewer_, &ViewerPage::findTargetRequested, this, &TRolvikFrm::FindTarget);
    // The grid follows what changes in the groups it lists, here or elsewhere.
    connect(&book_, &Book::recordsChanged, viewer_,
            [this](const Book::RecordsChange& change) { viewer_->GroupChanged(change.group); });
    // recordsChanged speaks for changes made through the book. A group whose record names were
    // found different on disk is reported by the manager's own signal, so both are needed.
    connect(manager_, &IdManagerPage::changedElsewhere, viewer_, &ViewerPage::GroupChanged);
    connect(viewer_, &ViewerPage::vCardExportRequested, this,
            [this] { Guarded(*platform_.dialogs, [this] { ExportViewerVCard(); }); });
    connect(viewer_, &ViewerPage::csvExportRequested, this,
            [this] { Guarded(*platform_.dialogs, [this] { Button3Click(); }); });
}

void TRolvikFrm::FormCreate()
{
    navigation_->Button("spdSupport")
        ->setToolTip(QStringLiteral("We need your Support to\n         \"Stay Alive\""));
    pageControl_->tabBar()->hide();
    pageControl_->setCurrentWidget(manager_);

    // The steps at start have a Guarded each, so a registry that cannot be written does not keep
    // the groups from being opened.
    Guarded(*platform_.dialogs, [this] {
        CreateRegKey(*platform_.registry, kRegKey, kProductKey,
                     QDir::toNativeSeparators(programFile_));
    });

    // The viewer is given the manager's group names, so the book has to be open first. If Open
    // throws, the refresh is skipped along with it.
    Guarded(*platform_.dialogs, [this] {
        book_.Open();
        RefreshViewer();
    });
    // The search reads the groups in the background, so the first keystroke finds them read.
    search_->Prepare();
    // Photos are recognised by their content, whatever their extension says.

    header_->SetTexts(QStringLiteral("Rolvik"), QStringLiteral(ROLVIK_MAKER_NOTICE));

    // A failed read leaves this empty, and DonationPromptWanted then decides on the empty text.
    QString support;
    Guarded(*platform_.dialogs, [this, &support] {
        support = ReadRegText(*platform_.registry, kRegSupportKey, kProductKey);
    });
    // The dialog is modal: sync and reminder are not started until it is closed.
    if (DonationPromptWanted(support))
        Guarded(*platform_.dialogs, [this] { Button1Click2(); });
    StartAutoSync();
    // The birthdays of the next days, said once the groups are read beside the window.
    reminder_ = std::make_unique<BirthdayReminder>(paths_, platform_);
    // Connected before Start, so that no message is missed. When shown is true, the status bar is
    // left alone.
    connect(reminder_.get(), &BirthdayReminder::told, this,
            [this](const QString& text, bool shown) {
                if (!shown)
                    sb_->showMessage(text);
            });
    Guarded(*platform_.dialogs, [this] { reminder_->Start(1500); });
}

// Without a way to make HTTP connections there is no AutoSync at all: autoSync_ stays null and the
// manager is not given one.
void TRolvikFrm::StartAutoSync()
{
    if (!platform_.newHttp)
        return;
    // Minutes between syncs by themselves; 0: only when asked, in the Sync window.
    int minutes = kDefaultSyncMinutes;
    // A missing value, a text that is no number or a failed read keeps the default. "15" gives 15;
    // "0" and negative numbers switch off the syncs by themselves, as the tests below ask for more
    // than 0.
    Guarded(*platform_.dialogs, [this, &minutes] {
        bool ok = false;
        const int set = ReadRegText(*platform_.registry, kRegKey, kSyncMinutesName).toInt(&ok);
        if (ok)
            minutes = set;
    });
    autoSync_ = std::make_unique<Sync::AutoSync>(
        paths_, platform_.newHttp,
        [this](const SyncLinks::Link& link) { return KeptSyncPassword(platform_, link); });
    // The manager gets a plain pointer while autoSync_ keeps ownership. It gets it even when
    // minutes is 0, and the signals below are connected in that case too.
    manager_->SetAutoSync(autoSync_.get());
    // At 0 an edit starts no sync, just as the timer at the end of this method is not started.
    if (minutes > 0)
        connect(&book_, &Book::edited, autoSync_.get(), &Sync::AutoSync::GroupChanged);
    connect(autoSync_.get(), &Sync::AutoSync::progress, this,
            [this](const QString& text) { sb_->showMessage(text, 3000); });
    connect(autoSync_.get(), &Sync::AutoSync::synced, this,
            [this](const QString& group, const Sync::Report& report) {
                // True when the sync touched this side: records received, deleted here, merged or
                // in conflict. A sync that only sent something leaves viewer and list as they are.
                const bool here = !report.received.isEmpty() || !report.deletedHere.isEmpty() ||
                                  !report.merged.isEmpty() || !report.conflicts.isEmpty();
                if (here)
                    Guarded(*platform_.dialogs, [this, &group] { viewer_->GroupChanged(group); });
                // The list of the group shown follows; the editor keeps what is typed in it.
                if (here && group == book_.CurrentGroup())
                    Guarded(*platform_.dialogs, [this, &group] {
                        // Reload is for the group shown alone. Another group is not on the manager
                        // page, and the viewer was told of it above.
                        book_.Reload(group);
                        RefreshViewer();
                    });
                // A sync that changed nothing on either side says nothing. Deletions count with
                // their direction: 3 sent, 1 deleted there, 2 deleted here and 1 conflict read "4
                // sent, 2 received, 1 conflicts". Merged records are not counted, so a sync that
                // merely merged shows 0 and 0.
                if (here || !report.sent.isEmpty() || !report.deletedThere.isEmpty())
                    ShowDone(QStringLiteral("Synced %1: %2 sent, %3 received%4")
                                 .arg(group)
                                 .arg(report.sent.size() + report.deletedThere.size())
                                 .arg(report.received.size() + report.deletedHere.size())
                                 .arg(report.conflicts.isEmpty()
                                          ? QString()
                                          : QStringLiteral(", %1 conflicts (see the Sync window)")
                                                .arg(report.conflicts.size())));
            });
    // Told in the status bar and not in a dialog, since a sync can fail while the user is typing.
    connect(autoSync_.get(), &Sync::AutoSync::failed, this,
            [this](const QString& group, const QString& message) {
                ShowDone(QStringLiteral("%1 was not synced: %2").arg(group, message));
            });
    if (minutes > 0) {
        autoSync_->SetInterval(std::chrono::minutes(minutes));
        autoSync_->Start();
    }
}

void TRolvikFrm::ShowDone(const QString& what)
{
    sb_->showMessage(what, 5000);
}

void TRolvikFrm::RefreshViewer()
{
    viewer_->SetGroups(manager_->GroupNames());
}

void TRolvikFrm::FindTarget(const QString& group, const QString& record)
{
    pageControl_->setCurrentWidget(manager_);
    // Changing the page by code does not move the pressed button. 1 is the Tag that MenuSelect
    // maps to the manager page, and ShowPressed does not run the handler again.
    navigation_->ShowPressed(1);
    manager_->ShowRecord(group, record);
}

void TRolvikFrm::OpenFound(const QString& group, const QString& record)
{
    // A group made since the page listed the groups is listed first (by its exact name: a twin
    // that differs in case alone is another group).
    if (!manager_->GroupNames().contains(group))
        manager_->ReadCategory();
    pageControl_->setCurrentWidget(manager_);
    navigation_->ShowPressed(1);
    if (manager_->ShowRecord(group, record))
        return;
    // ShowRecord did not find it, so the results shown are older than the group. Searching again
    // brings them up to date.
    ShowDone(QStringLiteral("\"%1\" is no longer in the group \"%2\".").arg(record, group));
    search_->Search();
}

void TRolvikFrm::Button3Click()
{
    TfrmCSV dialog(paths_, platform_, *viewer_, this);
    dialog.exec();
}

void TRolvikFrm::ExportViewerVCard()
{
    // Taken before the file dialog opens: the file gets the records the grid listed at that
    // moment.
    const auto rows = viewer_->ListedRecords();
    if (rows.isEmpty())
        return; // an empty grid gives no file, as its other exports do
    const auto choice = platform_.dialogs->SaveFile(
        {QStringLiteral("Export vCard"), QLatin1String(VCard::kSaveFilter), QStringLiteral("vcf"),
         QStringLiteral("contacts.vcf")});
    if (!choice)
        return;
    // What is written counts once Commit is called. Commit is the last step of the work below, so
    // a cancelled or failed export never gets that far.
    SaveFile file(choice->fileName);
    const VCard::Version version = VCard::VersionOfFilter(choice->filterIndex);
    QStringList leftOut;
    // The lambda holds references to locals, which is sound because Run returns after the work has
    // ended; its result is false when the user cancelled. leftOut is filled inside and read
    // further down.
    if (!BackgroundWork::Run(this, QStringLiteral("Exporting vCard..."), [&](Progress& progress) {
            Interchange::WriteVCardOfRecords(paths_, rows, version, file, &leftOut, &progress);
            file.Commit();
        })) {
        ShowDone(QStringLiteral("Export cancelled: no file was written"));
        return;
    }
    ShowDone(SavedMessage(rows.size(), QStringLiteral("record"), choice->fileName));
    TellLeftOut(*platform_.dialogs, QStringLiteral("Export vCard"), version == VCard::Version::V3,
                leftOut);
}

void TRolvikFrm::btnUpdateClick()
{
    TfrmUCheck dialog(platform_,
                      {QStringLiteral(ROLVIK_UPDATE_SERVER1), QStringLiteral(ROLVIK_UPDATE_SERVER2),
                       QStringLiteral(ROLVIK_UPDATE_SERVER3)},
                      this);
    dialog.setProperty("Tag", 11);
    dialog.SetHeaderColour(QColor(140, 167, 205));
    // The version to compare comes from the text in the header, without the blanks around it.
    dialog.Current()->setText(header_->VersionText().trimmed());
    dialog.exec();
}

void TRolvikFrm::Button1Click2()
{
    TfrmDonate dialog(platform_, addresses_, this);
    dialog.setProperty(kHelpKeyword, QStringLiteral("Rolvik"));
    dialog.setProperty("Tag", kProductNumber);
    dialog.exec();
}

void TRolvikFrm::btnAboutClick()
{
    TfrmAbout dialog(platform_, addresses_, this);
    dialog.exec();
}

void TRolvikFrm::sBitBtn6Click()
{
    // MenuSelect's table has no Tag for this page, so the column keeps the button it had pressed.
    pageControl_->setCurrentWidget(contrib_);
    contrib_->FillOnce();
}

void TRolvikFrm::btnHTSUClick()
{
    pageControl_->setCurrentWidget(support_);
}

void TRolvikFrm::AutoFilter()
{
    manager_->AutoFilter();
}

// Called each time the window becomes active, not just once, so Fill has to bear being repeated.
void TRolvikFrm::FormActivate()
{
    more_->Fill();
    emit activated();
}

void TRolvikFrm::MenuSelect(QToolButton* sender)
{
    pageControl_->tabBar()->hide();
    // Maps the Tag of a navigation button to the object name of its page. A new page needs its
    // entry here as well as that name; an unknown Tag leaves the current page standing.
    static const QHash<int, const char*> pages = {
        {0, "SupportSht"}, {1, "TabSheet1"}, {2, "TabSheet2"}, {3, "shtICC"}, {11, "shtMore"}};
    const auto it = pages.constFind(NavigationColumn::Tag(sender));
    if (it == pages.constEnd())
        return;
    // The page left is merely hidden, so text typed in the editor stays and nothing needs to be
    // asked here.
    if (auto* page = pageControl_->findChild<QWidget*>(QLatin1String(it.value())))
        pageControl_->setCurrentWidget(page);
}

// The second window has its own Book on the same folder. The two share no state in memory and
// learn of each other's changes through the files their manager pages watch.
void TRolvikFrm::IconDblClick()
{
    auto* second = new TRolvikFrm(paths_.AppDir(), programFile_, platform_, this);
    second->setAttribute(Qt::WA_DeleteOnClose);
    // Qt does not count this window when it decides whether the last one was closed, so it cannot
    // keep the program running.
    second->setAttribute(Qt::WA_QuitOnClose, false);
    second->show();
}

void TRolvikFrm::Label21DblClick()
{
    Guarded(*platform_.dialogs, [this] { platform_.shell->OpenFolder(paths_.AppDir()); });
}

namespace
{

// The vCard files among what is dragged: local files ending in .vcf or .vcard.
QStringList VCardFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // All or nothing: a.vcf with B.VCARD gives both paths, while a.vcf with notes.txt gives an
    // empty list, so a mixed drag is refused instead of imported in part.
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!url.isLocalFile() || !(path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive) ||
                                    path.endsWith(QLatin1String(".vcard"), Qt::CaseInsensitive)))
            return {};
        files << path;
    }
    return files;
}

} // namespace

void TRolvikFrm::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the drop only if the drag was accepted on entering; anything but vCard files shows
    // as refused from the start.
    if (!VCardFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TRolvikFrm::dropEvent(QDropEvent* event)
{
    const QStringList files = VCardFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The import goes into the group shown on the manager page, so that page is brought forward
    // first.
    pageControl_->setCurrentWidget(manager_);
    navigation_->ShowPressed(1);
    Guarded(*platform_.dialogs, [this, &files] { manager_->ImportVCardFiles(files); });
}

bool TRolvikFrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    if (event->type() == QEvent::Close) {
        // A change typed and not saved is asked about before the window goes.
        bool go = false;
        // go starts as false and is set only when MayLeaveEditor returns. If saving throws, as it
        // does for a record without a name, the message is shown and the window stays open with
        // the text still in it.
        Guarded(*platform_.dialogs, [this, &go] { go = manager_->MayLeaveEditor(); });
        if (!go) {
            // Both steps are needed: ignore tells Qt that the close was refused, and returning
            // here keeps QWidget::event from handling the event after all.
            event->ignore();
            return true;
        }
    }
    return QWidget::event(event);
}
