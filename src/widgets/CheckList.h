#pragma once

#include <QStringList>

class QListWidget;
class QWidget;

// A list of check boxes, one per text, in columns: the items flow top to bottom and wrap.
QListWidget* CheckList(QWidget* parent, const char* name, const QStringList& texts = {},
                       bool checked = false);
void AddChecked(QListWidget* list, const QString& text, bool checked);
// The texts ticked, top to bottom.
QStringList Checked(const QListWidget* list);
// Ticks the item of that text, if there is one.
void Check(QListWidget* list, const QString& text);
