#pragma once

#include <QStatusBar>

class QLabel;

// The status bar SB: four centred panels.
class StatusBar : public QStatusBar
{
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);
    QLabel* Panel(int index) const;
};
