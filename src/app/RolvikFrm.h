#pragma once

#include "platform/Platform.h"
#include "store/DataPaths.h"

#include <QWidget>

class IdManagerPage;
class QLabel;
class QStatusBar;
class QTabWidget;
class QToolButton;
class ViewerPage;

// Whether the donation prompt shows at start, by the stored "Support" value: "1", empty or
// missing show it; anything else keeps it away.
bool DonationPromptWanted(const QString& storedValue);

inline const QString kRegKey = QStringLiteral("Software\\Tandrel");
inline const QString kRegSupportKey = QStringLiteral("Software\\Tandrel\\Support");
inline const QString kProductKey = QStringLiteral("11");

// The text of a registry value, empty when the key or value is missing.
QString ReadRegText(const Registry& registry, const QString& key, const QString& name);
// Creates the key when missing and sets the value; throws RolvikError on failure.
void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text);

// The main window: header, navigation column, pages and status bar. It is the shell that owns
// one object per page and connects them.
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

  signals:
    void activated();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void BuildHeader();
    void BuildNavigation();
    void BuildPages();
    void BuildStatusBar();
    void MoveLegacyData();
    void RemoveLeftovers();
    void RefreshViewer();
    void ShowDonationPrompt();

    QString programFile_;
    Platform platform_;
    DataPaths paths_;
    QLabel* icon_ = nullptr;
    QLabel* label21_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    IdManagerPage* manager_ = nullptr;
    ViewerPage* viewer_ = nullptr;
    QStatusBar* sb_ = nullptr;
    QToolButton* spdSupport_ = nullptr;
    int donationPromptsShown_ = 0;
};
