#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>

class ClickLabel;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// A grid of tab-separated rows as the list pages show them: grid lines, a header, whole rows
// selected, several at a time.
class ListGrid;

// The "More Software" page: the maker's other programs with their details and download links.
class MoreSoftwarePage : public QWidget
{
    Q_OBJECT
  public:
    // productName: this program's own row, left out of the list.
    MoreSoftwarePage(const Platform& platform, const QString& productName,
                     QWidget* parent = nullptr);

    // Rebuilds the list from the built-in lines: the main window does it on every activation.
    void Fill();
    // The rows as loaded, for the grid; tests hand in their own.
    void Load(const QByteArray& file);
    void nxMoreSelectCell();
    void msDownloadClick();
    void chkShareClick();

    QTableWidget* Grid() const;

  private:
    // What the details panel shows only while a row is selected.
    std::array<QWidget*, 4> Details() const;

    Platform platform_;
    QString productName_;
    QList<QPixmap> icons_;
    ListGrid* nxMore_;
    QLabel* imgPIcon_;
    QLabel* lblPName_;
    QLabel* lblPDetails_;
    QPushButton* msDownload_;
    QCheckBox* chkShare_;
};

// The "Contributor" page: the people who helped, their links and what they did.
class ContributorPage : public QWidget
{
    Q_OBJECT
  public:
    explicit ContributorPage(const Platform& platform, QWidget* parent = nullptr);

    // Fills the grid the first time only: later visits keep its rows and sort order.
    void FillOnce();
    void Load(const QByteArray& file);
    void nxContributorSelectCell();

    QTableWidget* Grid() const;

  signals:
    // "How to Support Us?": the shell shows the Support page.
    void supportRequested();

  private:
    Platform platform_;
    ListGrid* nxContributor_;
    QLabel* lblCName_;
    QPlainTextEdit* mContribution_;
    QToolButton* links_[4];
};
