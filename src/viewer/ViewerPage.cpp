#include "viewer/ViewerPage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

ViewerPage::ViewerPage(QWidget* parent) : QWidget(parent)
{
    auto* rGroup = new QRadioButton(QStringLiteral("Show by Group"), this);
    rGroup->setObjectName(QStringLiteral("rGroup"));
    rGroup->setChecked(true);
    rGroup->setGeometry(8, 8, 120, 20);
    auto* lblGroup = new QLabel(QStringLiteral("Group  :"), this);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setGeometry(8, 36, 50, 20);
    idvGroup_ = new QComboBox(this);
    idvGroup_->setObjectName(QStringLiteral("IDVGroup"));
    idvGroup_->setGeometry(60, 34, 160, 24);
    btnRefresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    btnRefresh_->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh_->setGeometry(226, 34, 70, 24);
    connect(btnRefresh_, &QPushButton::clicked, this, &ViewerPage::refreshRequested);
}

void ViewerPage::SetGroups(const QStringList& groups)
{
    idvGroup_->clear();
    idvGroup_->addItems(groups);
    idvGroup_->setCurrentIndex(-1);
}
