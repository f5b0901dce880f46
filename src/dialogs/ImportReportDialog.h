#pragma once

#include "interchange/Interchange.h"
#include "platform/Platform.h"

#include <QDialog>

class QPlainTextEdit;

// What a vCard import did: how many cards became records, and every property left out, by card;
// the report can be saved as a text file.
class ImportReportDialog : public QDialog
{
    Q_OBJECT
  public:
    ImportReportDialog(const Platform& platform, const Interchange::ImportReport& report,
                       QWidget* parent = nullptr);
    void btnSaveClick();
    QString Text() const;

  private:
    Platform platform_;
    QPlainTextEdit* text_;
};
