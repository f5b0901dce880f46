/*
 * Keeps the number only as the text of the line edit: value() parses it on each call and setValue
 * writes it back.
 */
#include "editor/IntSpin.h"

#include "core/IniFile.h"

#include <QLineEdit>
#include <QLocale>

#include <climits>

IntSpin::IntSpin(QWidget* parent) : QAbstractSpinBox(parent)
{
    setValue(0);
}

int IntSpin::value() const
{
    int v = 0;
    const QString text = lineEdit()->text();
    // Digits and signs only: a hexadecimal form cannot be typed here.
    return IniFile::ParseInteger(text, v) && !text.contains(QLatin1Char('x'), Qt::CaseInsensitive)
               ? v
               : 0;
}

void IntSpin::setValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void IntSpin::stepBy(int steps)
{
    // The sum is made in 64 bits and then clamped, so a step up from 2147483647 stays there
    // instead of overflowing.
    const qint64 next = qint64(value()) + steps;
    setValue(int(qBound(qint64(INT_MIN), next, qint64(INT_MAX))));
}

QValidator::State IntSpin::validate(QString& input, int&) const
{
    const QChar separator = locale().decimalPoint().at(0);
    for (QChar c : input)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+') &&
            c != QLatin1Char('-') && c != separator)
            return QValidator::Invalid;
    // Text of permitted characters passes even when it is empty or no number; value() settles what
    // it counts as.
    return QValidator::Acceptable;
}
