#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Add to...": the groups to copy the editor's record into, ticked in a list of every group.
class TfrmACM : public QDialog
{
    Q_OBJECT
  public:
    explicit TfrmACM(const QStringList& groups, QWidget* parent = nullptr);

    void Button1Click(); // OK: the ticked groups, top to bottom
    void Button2Click(); // Cancel
    const QStringList& Chosen() const { return chosen_; }
    // Ticks a group ahead of the user (the current one, in the exports).
    void Tick(const QString& group);
    // Another title, the dialog as wide as it needs to show it whole.
    void SetTitle(const QString& title);

  private:
    QListWidget* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QStringList chosen_;
    int designWidth_ = 0;
};
