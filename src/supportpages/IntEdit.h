#pragma once

#include <QLineEdit>

class Clipboard;

// A line edit for whole numbers. Typing lets through only digits, "+", "-", backspace and
// Enter; any other character, the control characters of shortcuts such as copy and paste
// included, is dropped with the warning beep. Text pasted from the context menu is not checked.
class TIntEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TIntEdit(Clipboard* beeper, QWidget* parent = nullptr);

    // The text as a number; 0 when it is not a whole number in the 32-bit range.
    qint64 Value() const;
    void SetValue(qint64 value);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Clipboard* beeper_;
};
