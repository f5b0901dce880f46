#pragma once

#include "app/Settings.h"
#include "platform/Platform.h"
#include "store/DataPaths.h"

#include <QWidget>

class HeaderBar;
class IdManagerPage;
class NavigationColumn;
class QTabWidget;
class QToolButton;
class StatusBar;
class ViewerPage;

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

    const QString& AppDir() const { return paths_.AppDir(); }
    IdManagerPage* Manager() const { return manager_; }
    ViewerPage* Viewer() const { return viewer_; }
    QTabWidget* Pages() const { return pageControl_; }
    int DonationPromptsShown() const { return donationPromptsShown_; }

    void MenuSelect(QToolButton* sender);
    void IconDblClick();
    void Label21DblClick();
    void AutoFilter();
    void FormActivate();
    // The viewer's Find Target: the ID Manager page with that group and record loaded.
    void FindTarget(const QString& group, const QString& record);
    // The header's "Update Checker": the update dialog, modal.
    void btnUpdateClick();
    // The viewer's "Export to CSV File": the export dialog, modal, over the viewer.
    void Button3Click();

  signals:
    void activated();

  protected:
    bool event(QEvent* event) override;

  private:
    void BuildPages();
    void FormCreate();
    void RefreshViewer();
    void ShowDonationPrompt();

    QString programFile_;
    Platform platform_;
    DataPaths paths_;
    HeaderBar* header_ = nullptr;
    NavigationColumn* navigation_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    IdManagerPage* manager_ = nullptr;
    ViewerPage* viewer_ = nullptr;
    StatusBar* sb_ = nullptr;
    int donationPromptsShown_ = 0;
};
