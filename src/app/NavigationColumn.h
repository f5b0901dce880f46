#pragma once

#include <QWidget>

class QToolButton;

// The column of navigation buttons, one pressed at a time; each carries the Tag of its page.
class NavigationColumn : public QWidget
{
    Q_OBJECT
  public:
    explicit NavigationColumn(QWidget* parent = nullptr);

    static int Tag(const QToolButton* button);
    QToolButton* Button(const char* name) const;
    // Shows the button of that Tag pressed, without running its handler.
    void ShowPressed(int tag);

  signals:
    void menuSelected(QToolButton* sender);

  private:
    void KeepTabStopAtChecked();
};
