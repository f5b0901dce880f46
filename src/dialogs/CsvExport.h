#pragma once

#include "book/DataPaths.h"
#include "platform/Platform.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class ViewerPage;

// The CSV export: the viewer grid's rows, or whole ticked groups listed through the viewer, with
// the ticked columns, into one file.
class TfrmCSV : public QDialog
{
    Q_OBJECT
  public:
    TfrmCSV(const DataPaths& paths, const Platform& platform, ViewerPage& viewer,
            QWidget* parent = nullptr);

    void FormCreate();
    void ReadGroup();
    void et1Click();
    static void ApplyCheckCommand(int command, QListWidget* list);
    static int CountChecked(const QListWidget* list);
    void Button7Click();
    void Button8Click();

  private:
    std::vector<bool> TickedColumns() const;

    DataPaths paths_;
    Platform platform_;
    ViewerPage& viewer_;
    QRadioButton* et1_;
    QRadioButton* et2_;
    QListWidget* lstGroup_;
    QListWidget* lstColumn_;
    QLineEdit* txtLoc_;
};
