/*
 * Lets the user choose a category and a value for it, and tells the owner when to filter; it does
 * no filtering itself. Changing the category rebuilds the second box as a pick list or a free-text
 * field. Changes emit autoFilterRequested whether or not the tick is set, so the receiver has to
 * ask AutoFilterTicked, then read Choice. The button and Enter emit filterRequested instead.
 */
#include "filter/FilterBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FilterBox::FilterBox(QWidget* parent) : QGroupBox(QStringLiteral(" Filter "), parent)
{
    auto* catLabel = new QLabel(QStringLiteral("Category"), this);
    catLabel->setGeometry(8, 22, 100, 16);
    cat_ = new QComboBox(this);
    cat_->setObjectName(QStringLiteral("Cat"));
    cat_->setGeometry(8, 38, 220, 24);
    cat_->setMaxVisibleItems(19);
    // Added in table order, so the selected index is also the index into Categories().
    for (const Category& c : Categories())
        cat_->addItem(c.item);
    auto* subLabel = new QLabel(QStringLiteral("Sub Category"), this);
    subLabel->setGeometry(8, 66, 100, 16);
    subCat_ = new QComboBox(this);
    subCat_->setObjectName(QStringLiteral("SubCat"));
    subCat_->setGeometry(8, 82, 220, 24);
    subCat_->setInsertPolicy(QComboBox::NoInsert);
    subCat_->setMaxVisibleItems(14);
    sf_ = new QPushButton(QStringLiteral("Start Filtering"), this);
    sf_->setObjectName(QStringLiteral("SF"));
    sf_->setGeometry(8, 112, 110, 26);
    chkAF_ = new QCheckBox(QStringLiteral("Auto Filter"), this);
    chkAF_->setObjectName(QStringLiteral("chkAF"));
    chkAF_->setGeometry(128, 114, 100, 22);

    cat_->setCurrentIndex(0);
    subCat_->addItems(Categories()[0].subItems);
    subCat_->setCurrentIndex(0);
    subCat_->installEventFilter(this);

    // activated is sent for the user's picks and not for setCurrentIndex, so filling the boxes in
    // code starts no filtering. It is also why the first sub-category list is filled by hand
    // above.
    connect(cat_, &QComboBox::activated, this, &FilterBox::CatChange);
    connect(subCat_, &QComboBox::activated, this, &FilterBox::SubCatChange);
    connect(sf_, &QPushButton::clicked, this, &FilterBox::filterRequested);
}

// Must run after each setEditable: a box that turns editable gets a new line edit, and one that
// turns pick-only loses it. When the edit stays the same between two text categories, the unique
// connection prevents a second signal per keystroke.
void FilterBox::WatchSubCat()
{
    if (QLineEdit* edit = subCat_->lineEdit()) {
        edit->installEventFilter(this);
        // Each edit of the text is a change, as a pick is.
        connect(edit, &QLineEdit::textEdited, this, &FilterBox::SubCatChange, Qt::UniqueConnection);
    }
}

void FilterBox::CatChange()
{
    const int index = cat_->currentIndex();
    subCat_->clear();
    if (index >= 0) {
        const Category& c = Categories()[size_t(index)];
        subCat_->setEditable(c.editable);
        WatchSubCat();
        subCat_->addItems(c.subItems);
        // Set after the items are added, because filling an empty box selects its first item.
        // Blood Group thus starts at index 4, and a text category at -1 with its text cleared.
        subCat_->setCurrentIndex(c.selectAfterChange);
        if (c.editable)
            subCat_->setEditText(QString());
    }
    emit autoFilterRequested();
}

FilterChoice FilterBox::Choice() const
{
    return {cat_->currentIndex(), subCat_->currentText(), subCat_->currentIndex()};
}

bool FilterBox::AutoFilterTicked() const
{
    return chkAF_->isChecked();
}

void FilterBox::SubCatChange()
{
    emit autoFilterRequested();
}

bool FilterBox::SubCatKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    emit filterRequested();
    return true;
}

bool FilterBox::eventFilter(QObject* watched, QEvent* event)
{
    // lineEdit() is null while the box is pick-only, and the box itself is then watched. The event
    // type is tested before the cast, which is valid only for key events. Returning true keeps
    // Enter from reaching the control.
    if ((watched == subCat_ || watched == subCat_->lineEdit()) &&
        event->type() == QEvent::KeyPress && SubCatKeyPress(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QGroupBox::eventFilter(watched, event);
}
