#pragma once

#include <QStatusBar>

class QLabel;

// The status bar SB: four centred panels, SBPanel0 to SBPanel3 ("Panel2" is the name of the
// viewer's photo panel).
class StatusBar : public QStatusBar
{
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);
    QLabel* Panel(int index) const;
};
