#pragma once

#include "book/DataPaths.h"
#include "platform/Platform.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QLineEdit;
class QPushButton;

// The birthday export: one file of birthdays per ticked group into the data folder of the
// maker's calendar program, Dayloom, found through its registry value.
class TfrmExport : public QDialog
{
    Q_OBJECT
  public:
    // currentYear: the clock of the two-digit-year window; tests set it.
    TfrmExport(const DataPaths& paths, const Platform& platform, std::function<int()> currentYear,
               QWidget* parent = nullptr);

    void FormCreate();
    void txtMCLocChange();
    void frmExportClick();
    void btnExportClick();

  private:
    DataPaths paths_;
    Platform platform_;
    std::function<int()> currentYear_;
    QLineEdit* txtMCLoc_;
    QListWidget* chkExpList_;
    QPushButton* btnExport_;
};
