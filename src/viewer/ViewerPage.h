#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The ID Viewer page. Its group list is a copy of the ID Manager's, taken at start and by
// Refresh; group changes elsewhere do not reach it until then.
class ViewerPage : public QWidget
{
    Q_OBJECT
  public:
    explicit ViewerPage(QWidget* parent = nullptr);

    // Replaces the items of IDVGroup by the given group names; nothing selected afterwards.
    void SetGroups(const QStringList& groups);
    QComboBox* GroupList() const { return idvGroup_; }

  signals:
    // The Refresh button: the shell answers with SetGroups of the current group list.
    void refreshRequested();

  private:
    QComboBox* idvGroup_;
    QPushButton* btnRefresh_;
};
