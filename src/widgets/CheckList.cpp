/*
 * Builds and reads list widgets whose items carry check boxes, finding items by their text.
 */
#include "widgets/CheckList.h"

#include "widgets/Named.h"

#include <QListWidget>

QListWidget* CheckList(QWidget* parent, const char* name, const QStringList& texts, bool checked)
{
    auto* list = Named(new QListWidget(parent), name);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    for (const QString& text : texts)
        AddChecked(list, text, checked);
    return list;
}

void AddChecked(QListWidget* list, const QString& text, bool checked)
{
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Without a check state the item would show no box, even when checkable.
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList Checked(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

void Check(QListWidget* list, const QString& text)
{
    // The comparison is exact, case included, and every item with that text is ticked.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            list->item(i)->setCheckState(Qt::Checked);
}
