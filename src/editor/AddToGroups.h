#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// "Add to...": the groups to copy the editor's record into, ticked in a list of every group.
class TfrmACM : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmACM(const QStringList& groups, QWidget* parent = nullptr);

    void Button1Click(); // OK: the ticked groups, top to bottom
    void Button2Click(); // Cancel
    const QStringList& Chosen() const { return chosen_; }

  private:
    QListWidget* list_;
    QStringList chosen_;
};
