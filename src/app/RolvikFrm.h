#pragma once

#include "app/Settings.h"
#include "book/Book.h"
#include "book/DataPaths.h"
#include "platform/Platform.h"
#include "rules/SupportLinks.h"
#include "search/SearchService.h"

#include <QWidget>

#include <memory>

class BirthdayReminder;
class HeaderBar;
class ContributorPage;
class IdManagerPage;
class MoreSoftwarePage;
class SupportPage;
class NavigationColumn;
class QTabWidget;
class QToolButton;
class SearchBox;
class StatusBar;
class ViewerPage;
namespace Sync
{
class AutoSync;
}

// The main window: the shell that builds the header, the navigation column, the pages and the
// status bar, and connects them. Pages never reach each other; what one asks of another goes
// through here.
class TRolvikFrm : public QWidget
{
    Q_OBJECT
  public:
    // appDir: the program's folder; programFile: the program file recorded in the registry.
    TRolvikFrm(const QString& appDir, const QString& programFile, const Platform& platform,
               QWidget* parent = nullptr);
    ~TRolvikFrm() override;

    const QString& AppDir() const { return paths_.AppDir(); }
    IdManagerPage* Manager() const { return manager_; }
    ViewerPage* Viewer() const { return viewer_; }
    QTabWidget* Pages() const { return pageControl_; }
    SupportPage* Support() const { return support_; }
    MoreSoftwarePage* More() const { return more_; }
    ContributorPage* Contributors() const { return contrib_; }
    const SupportAddresses& Addresses() const { return addresses_; }
    SearchBox* Search() const { return search_; }
    // The syncs, on a thread of their own; none without a way to reach a server.
    Sync::AutoSync* AutoSync() const { return autoSync_.get(); }
    // The birthday reminders at start and each day.
    BirthdayReminder* Reminder() const { return reminder_.get(); }

    void MenuSelect(QToolButton* sender);
    void IconDblClick();
    void Label21DblClick();
    void AutoFilter();
    void FormActivate();
    // The viewer's Find Target: the ID Manager page with that group and record loaded.
    void FindTarget(const QString& group, const QString& record);
    // A record the search found: the ID Manager page with it loaded, or a word in the status
    // bar when it is gone since.
    void OpenFound(const QString& group, const QString& record);
    // The header's "Update Checker": the update dialog, modal.
    void btnUpdateClick();
    // The viewer's "Export to CSV File": the export dialog, modal, over the viewer.
    void Button3Click();
    // The viewer's "Export vCard...": the listed records as a vCard file.
    void ExportViewerVCard();
    // The header's "Donate" and the start-up prompt: the donation prompt, modal.
    void Button1Click2();
    // The header's "About": the About dialog, modal.
    void btnAboutClick();
    // "Contributor List" on the Support page, and the way back.
    void sBitBtn6Click();
    void btnHTSUClick();

  signals:
    void activated();

  protected:
    bool event(QEvent* event) override;
    // vCard files dropped on the window import into the group shown.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildPages(QWidget* body);
    void FitScreen();
    void FormCreate();
    void RefreshViewer();
    // A word on what was just done, in the status bar for a few seconds.
    void ShowDone(const QString& what);
    // Linked groups sync by themselves from here on, if the setting lets them.
    void StartAutoSync();

    QString programFile_;
    Platform platform_;
    Book book_;
    const DataPaths& paths_ = book_.Paths();
    // The search's thread, which the box in the header asks; it outlives every widget.
    Search::Service searchService_;
    SupportAddresses addresses_;
    HeaderBar* header_ = nullptr;
    NavigationColumn* navigation_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    IdManagerPage* manager_ = nullptr;
    ViewerPage* viewer_ = nullptr;
    SupportPage* support_ = nullptr;
    MoreSoftwarePage* more_ = nullptr;
    ContributorPage* contrib_ = nullptr;
    QSize designSize_;
    StatusBar* sb_ = nullptr;
    SearchBox* search_ = nullptr;
    std::unique_ptr<Sync::AutoSync> autoSync_;
    std::unique_ptr<BirthdayReminder> reminder_;
};
