// The record editor below the 27 fields: the note, and what else the contact's card holds.
#include "editor/RecordEditor.h"

#include "interchange/CardExtras.h"
#include "widgets/ClickLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the note input and, below it, the table with its Add and Remove buttons, each in the next
// free row of the grid. It only creates and wires the widgets: ShowMore puts the card's lines into
// the table, and note_ and more_ stay null until this has run.
void RecordEditor::AddMoreRows(Rows& rows)
{
    QWidget* content = rows.content;
    // A note is what everyone expects a contact to have room for.
    note_ = AddText("txtNote");
    auto* noteCaption = new ClickLabel(QStringLiteral("Note"), content);
    noteCaption->setObjectName(QStringLiteral("lblNote"));
    noteCaption->setBuddy(note_);
    connect(noteCaption, &ClickLabel::clicked, note_, &QLineEdit::clear);
    rows.Add(noteCaption, note_);

    more_ = new QTableWidget(0, 2, content);
    more_->setObjectName(QStringLiteral("lstMore"));
    more_->setAccessibleName(QStringLiteral("More of this contact"));
    more_->setHorizontalHeaderLabels({QStringLiteral("What"), QStringLiteral("Value")});
    more_->horizontalHeader()->setStretchLastSection(true);
    more_->setColumnWidth(0, 150);
    more_->verticalHeader()->hide();
    more_->verticalHeader()->setDefaultSectionSize(more_->fontMetrics().height() + 8);
    more_->setSelectionBehavior(QAbstractItemView::SelectRows);
    more_->setSelectionMode(QAbstractItemView::SingleSelection);
    more_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    more_->setMinimumHeight(110);
    // Tab moves on to the next input instead of walking through the table's cells.
    more_->setTabKeyNavigation(false);
    // itemChanged fires for cells set by code as well as for cells the user typed in, so whatever
    // fills the table must hold showingMore_ true while it does.
    connect(more_, &QTableWidget::itemChanged, this, &RecordEditor::MoreEdited);
    auto* moreCaption = new QLabel(QStringLiteral("More"), content);
    moreCaption->setBuddy(more_);
    moreCaption->setObjectName(QStringLiteral("lblMore"));

    auto* add = new QToolButton(content);
    add->setObjectName(QStringLiteral("btnAddMore"));
    add->setText(QStringLiteral("Add"));
    add->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(add);
    using K = CardExtras::Kind;
    const struct {
        const char* text;
        K kind;
        const char* type;
    } adds[] = {{"Phone (mobile)", K::Phone, "cell"},   {"Phone (work)", K::Phone, "work"},
                {"Phone (home)", K::Phone, "home"},     {"E-mail (home)", K::Email, "home"},
                {"E-mail (work)", K::Email, "work"},    {"Address (home)", K::Address, "home"},
                {"Address (work)", K::Address, "work"}, {"Anniversary", K::Date, ""}};
    for (const auto& a : adds) {
        QAction* action = menu->addAction(QLatin1String(a.text));
        // The lambda holds a view of the type text, not a copy. It stays valid after adds is gone
        // because it points at a string literal, so a new entry's type must be a literal too.
        connect(action, &QAction::triggered, this,
                [this, kind = int(a.kind), type = QLatin1String(a.type)] { AddMore(kind, type); });
    }
    add->setMenu(menu);
    auto* remove = new QPushButton(QStringLiteral("Remove"), content);
    remove->setObjectName(QStringLiteral("btnRemoveMore"));
    connect(remove, &QPushButton::clicked, this, &RecordEditor::RemoveMore);
    for (QWidget* b : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove)})
        b->setFixedWidth(72);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(more_, 1);
    line->addLayout(buttons);
    // The table and its buttons are a layout, not one widget, so Rows::Add cannot take them. They
    // are placed across columns 1 and 2 here, and the row counter is moved on by hand.
    rows.grid->addWidget(moreCaption, rows.row, 0, Qt::AlignTop);
    rows.grid->addLayout(line, rows.row, 1, 1, 2);
    ++rows.row;
}

namespace
{

// Carried by the value cell. kLineRole is set only on rows read from the card, the other two only
// on rows made by AddMore; a missing kLineRole is how MoreEdited and RemoveMore recognise a new
// row.
constexpr int kLineRole = Qt::UserRole, kKindRole = Qt::UserRole + 1, kTypeRole = Qt::UserRole + 2;

} // namespace

// The card's further lines, but the note the field above shows.
void RecordEditor::ShowMore()
{
    // Setting items below emits itemChanged; without this flag MoreEdited would take each filled
    // cell for an edit.
    showingMore_ = true;
    more_->setRowCount(0);
    ContactRecord r;
    // A scratch record with nothing but the kept entries, so the rows depend on kept_ alone and
    // not on the other inputs.
    r.SetKept(kept_);
    bool noteShown = false;
    for (const CardExtras::Item& item : CardExtras::Of(r)) {
        // Only the first note is skipped. A card with two notes and a phone gives two rows: the
        // second note and the phone.
        if (item.kind == CardExtras::Kind::Note && !noteShown) {
            noteShown = true;
            continue;
        }
        const int row = more_->rowCount();
        more_->insertRow(row);
        auto* what = new QTableWidgetItem(item.label);
        what->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* value = new QTableWidgetItem(item.value);
        value->setData(kLineRole, item.line);
        value->setFlags(item.editable
                            ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        value->setToolTip(item.editable ? QString() : QStringLiteral("Kept as the card has it"));
        more_->setItem(row, 0, what);
        more_->setItem(row, 1, value);
    }
    showingMore_ = false;
}

void RecordEditor::MoreEdited(QTableWidgetItem* item)
{
    // Column 0 holds the label, so only a change in the value column counts as an edit.
    if (showingMore_ || item->column() != 1)
        return;
    // The whole record is taken, not just kept_, because LoadRecord refills every input and would
    // otherwise drop what was typed elsewhere.
    ContactRecord r = Record();
    const QString value = item->text().trimmed();
    const QVariant line = item->data(kLineRole);
    if (line.isValid())
        CardExtras::SetValue(r, line.toInt(), value);
    else
        CardExtras::Add(r, CardExtras::Kind(item->data(kKindRole).toInt()),
                        item->data(kTypeRole).toString(), value);
    // Shown again after the edit has finished (the item may not go while its editor closes),
    // with a field that took the value.
    QMetaObject::invokeMethod(
        this, [this, r] { LoadRecord(r); }, Qt::QueuedConnection);
}

// A new row to type into; it becomes a card line once it holds a value.
void RecordEditor::AddMore(int kind, const QString& type)
{
    const QString what = CardExtras::LabelFor(CardExtras::Kind(kind), type);
    // The row is put in silently, so that an empty value does not reach MoreEdited before the user
    // has typed.
    showingMore_ = true;
    const int row = more_->rowCount();
    more_->insertRow(row);
    auto* label = new QTableWidgetItem(what);
    label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* value = new QTableWidgetItem;
    value->setData(kKindRole, kind);
    value->setData(kTypeRole, type);
    more_->setItem(row, 0, label);
    more_->setItem(row, 1, value);
    showingMore_ = false;
    // Opens the cell for typing at once. The value item keeps its default flags, which include
    // editable.
    more_->setCurrentItem(value);
    more_->editItem(value);
}

void RecordEditor::RemoveMore()
{
    // With no row selected currentRow() is -1, item() gives null and nothing happens.
    QTableWidgetItem* value = more_->item(more_->currentRow(), 1);
    if (!value)
        return;
    // A row from the card is taken out of the kept entries by its line number. A row still without
    // a line has nothing stored.
    if (const QVariant line = value->data(kLineRole); line.isValid()) {
        ContactRecord r;
        r.SetKept(kept_);
        CardExtras::Remove(r, line.toInt());
        kept_ = r.Kept();
    }
    // Rebuilding from kept_ gives the remaining rows fresh line numbers, and makes a new row
    // disappear as it was never in kept_.
    ShowMore();
}
