#pragma once

#include "book/DataPaths.h"
#include "book/Fields.h"
#include "platform/Platform.h"
#include "rules/RecordTable.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class ViewerModel;
class GridView;
class GridRows;

// The ID Viewer page: records of one group, or of every group carrying a set of tags, in a
// 27-column grid; the selected record's photo and links. Its group list is a copy of the ID
// Manager's, taken whenever that one is read and by Refresh; a tag search covers every group
// on disk.
class ViewerPage : public QWidget
{
    Q_OBJECT
  public:
    ViewerPage(const DataPaths& paths, const Platform& platform, QWidget* parent = nullptr);

    // Replaces the items of IDVGroup by the given group names; nothing selected afterwards.
    void SetGroups(const QStringList& groups);
    // The same list, keeping the group chosen when it is still there.
    void UpdateGroups(const QStringList& groups);
    QComboBox* GroupList() const { return idvGroup_; }
    const GridView& Grid() const;
    // The grid's rows as they are now, for a reader beside the window.
    GridRows Rows() const;
    QTableView* Table() const { return nxID_; }
    // Group and record name of every listed row, in the grid's order.
    QList<std::pair<QString, QString>> ListedRecords() const;

    // Handlers.
    void rGroupClick();
    void btnScanClick();
    void btnRefreshClick();
    bool tag2KeyPress(int key); // true when the key was taken
    void NxIDSelectCell();
    void gotonet(int tag);
    void btnFTClick();
    void HeaderClick(int column);
    void btnSLAClick();
    // Selects the group (without regard to case; none when it is not listed) and lists it as
    // Show does in group mode, whatever mode the page is in; the page keeps its mode.
    void ShowGroup(const QString& group);
    // The records of the group changed (a save, a sync, an import, another program): what the
    // grid lists from it is listed again, at once when the page is shown, else when it next is.
    void GroupChanged(const QString& group);

  signals:
    // The Refresh button: the shell answers with SetGroups of the current group list.
    void refreshRequested();
    // Find Target: the shell shows the ID Manager with that group and record.
    void findTargetRequested(const QString& group, const QString& record);
    // "Export to CSV File": the shell opens the export dialog over this page.
    void csvExportRequested();
    // A short word on what was just done, for the status bar.
    void done(const QString& what);
    // "Export vCard...": the shell writes the listed records as a vCard file.
    void vCardExportRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildChooser();
    void BuildGrid();
    QWidget* BuildPhotoAndLinks(); // the photo's panel
    QWidget* BuildExports();       // the vCard export's button
    void AnchorControls(QWidget* panel2, QWidget* vcard);
    void ConnectControls();
    void Run(void (ViewerPage::*handler)());
    void ClearPhoto();
    void Reshow();

    DataPaths paths_;
    Platform platform_;
    ViewerModel* model_;
    QRadioButton* rGroup_;
    QRadioButton* rTag_;
    QLabel* lblGroup_;
    QLabel* lblTag_;
    QComboBox* idvGroup_;
    QLineEdit* tag2_;
    QLabel* lblSWC_;
    QPushButton* btnScan_;
    QPushButton* btnRefresh_;
    QCheckBox* chkSTag_;
    QTableView* nxID_;
    QLabel* lblIDC_;
    QLabel* image1_;
    QToolButton* gtfb_;
    QToolButton* gttw_;
    QToolButton* gtweb_;
    QToolButton* btnFT_;
    QPushButton* btnSLA_;
    QPushButton* button3_;
    int sortedColumn_ = -1;
    std::optional<ShowRequest> shown_; // what the grid lists, to list it again
    bool stale_ = false;               // it changed on disk while the page was hidden
    std::array<int, kViewerColumnCount>
        lastOrder_{}; // per column: 0 never sorted, 1 ascending, -1 descending
};
