#pragma once

#include <QLabel>

// A label that reports clicks of the left button and the mouse entering and leaving it: the
// editor's captions that clear their input, the support pages' links.
class ClickLabel : public QLabel
{
    Q_OBJECT
  public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

  signals:
    void clicked();
    void hovered();
    void left();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
