#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;
class SystemStatus;

// The status bar SB: four centred panels, SBPanel0 to SBPanel3 ("Panel2" is the name of the
// viewer's photo panel).
class StatusBar : public QStatusBar
{
    Q_OBJECT
  public:
    // status may be null: the panels then keep their start texts.
    explicit StatusBar(const SystemStatus* status, QWidget* parent = nullptr);
    QLabel* Panel(int index) const;

    // Timer1, every second from the window's creation: memory, battery and uptime.
    void Timer1Timer();

  private:
    const SystemStatus* status_;
    QTimer* timer1_;
};
