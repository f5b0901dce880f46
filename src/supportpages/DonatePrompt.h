#pragma once

#include "platform/Platform.h"
#include "rules/SupportLinks.h"

#include <QDialog>

class QCheckBox;
class QLabel;

// The donation prompt. The caller names the product (help keyword) and its number (Tag); the
// texts are filled from them when the dialog shows, and closing it, however it is closed,
// stores whether it shows at the next start.
class TfrmDonate : public QDialog
{
    Q_OBJECT
  public:
    TfrmDonate(const Platform& platform, const SupportAddresses& addresses,
               QWidget* parent = nullptr);

    void FormShow();
    void Image4Click();
    QCheckBox* ChkShow() const { return chkShow_; }

  public slots:
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormClose();
    int Tag() const;

    Platform platform_;
    SupportAddresses addresses_;
    QLabel* label11_;
    QLabel* label1_;
    QCheckBox* chkShow_;
    QString label11Text_, label1Text_, chkShowText_;
};
