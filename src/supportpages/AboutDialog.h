#pragma once

#include "platform/Platform.h"
#include "rules/SupportLinks.h"

#include <QDialog>

class QTabWidget;

// The About dialog: the product, its date, the maker's addresses and share links.
class TfrmAbout : public QDialog
{
    Q_OBJECT
  public:
    TfrmAbout(const Platform& platform, const SupportAddresses& addresses,
              QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }
    void Image2Click2();

  private:
    void FormCreate();

    Platform platform_;
    SupportAddresses addresses_;
    QTabWidget* tabs_;
};
