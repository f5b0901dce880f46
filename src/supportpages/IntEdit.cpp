#include "supportpages/IntEdit.h"

#include "platform/Clipboard.h"

#include <QKeyEvent>

TIntEdit::TIntEdit(Clipboard* beeper, QWidget* parent) : QLineEdit(parent), beeper_(beeper) {}

qint64 TIntEdit::Value() const
{
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok ? value : 0;
}

void TIntEdit::SetValue(qint64 value)
{
    setText(QString::number(value));
}

void TIntEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Control with a letter types a control character (Ctrl+V is character 22): dropped.
    const bool controlCharacter = (mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
                                  key >= Qt::Key_At && key <= Qt::Key_Underscore;
    if (!controlCharacter) {
        if (mods & Qt::AltModifier) {
            event->ignore(); // menu and button accelerators, not typing
            return;
        }
        // Keys that type nothing (arrows, Home, Delete, Shift+Insert) edit as usual.
        const QString typed = event->text();
        const QChar c = typed.size() == 1 ? typed[0] : QChar();
        if (typed.isEmpty() || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            c == QLatin1Char('+') || c == QLatin1Char('-')) {
            QLineEdit::keyPressEvent(event);
            return;
        }
    }
    event->accept();
    if (beeper_)
        beeper_->Beep();
}
