#pragma once

#include <QAbstractSpinBox>

// An integer spin input without bounds: it takes digits, signs and the decimal separator, and
// its value is the integer of its text, 0 when the text is not one.
class IntSpin : public QAbstractSpinBox
{
    Q_OBJECT
  public:
    explicit IntSpin(QWidget* parent = nullptr);
    int value() const;
    void setValue(int value);
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};
