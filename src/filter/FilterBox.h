#pragma once

#include "rules/CategoryFilter.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QPushButton;

// The " Filter " box: category, sub-category, "Start Filtering" and "Auto Filter". It keeps
// no state of its own beyond its controls; the page runs the filter when asked.
class FilterBox : public QGroupBox
{
    Q_OBJECT
  public:
    explicit FilterBox(QWidget* parent = nullptr);

    FilterChoice Choice() const;
    bool AutoFilterTicked() const;

    void CatChange();
    // A pick or an edit of the sub-category: the Auto Filter hook.
    void SubCatChange();
    // Enter filters whatever the tick; true when the key was taken.
    bool SubCatKeyPress(int key);

  signals:
    // "Start Filtering" or Enter in the sub-category box: filter whatever the tick.
    void filterRequested();
    // A change of category or sub-category: filter when "Auto Filter" is ticked.
    void autoFilterRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WatchSubCat();

    QComboBox* cat_;
    QComboBox* subCat_;
    QPushButton* sf_;
    QCheckBox* chkAF_;
};
