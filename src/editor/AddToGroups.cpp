/*
 * Offers a list of groups with a tick box each and hands back the ticked ones. The constructor
 * fills the list with nothing ticked; Button1Click gathers the ticked names into chosen_ and
 * accepts, Button2Click empties chosen_ and rejects, so a cancelled dialog yields no groups.
 */
#include "editor/AddToGroups.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmACM::TfrmACM(const QStringList& groups, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add to..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The widgets are placed by fixed coordinates with no layout, so the size is fixed too: the
    // buttons end at 154 + 76 = 230 across and 262 + 28 = 290 down.
    setFixedSize(240, 300);
    auto* label = new QLabel(QStringLiteral("Category :"), this);
    label->setGeometry(10, 8, 220, 18);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List"));
    list_->setGeometry(10, 28, 220, 226);
    for (const QString& group : groups) {
        auto* item = new QListWidgetItem(group, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(70, 262, 76, 28);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    cancel->setGeometry(154, 262, 76, 28);
    connect(ok, &QPushButton::clicked, this, &TfrmACM::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TfrmACM::Button2Click);
}

void TfrmACM::Button1Click()
{
    chosen_.clear();
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            chosen_ << list_->item(i)->text();
    accept();
}

void TfrmACM::Button2Click()
{
    chosen_.clear();
    reject();
}
