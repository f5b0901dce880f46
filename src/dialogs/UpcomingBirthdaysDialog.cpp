/*
 * Lists the people whose birthday falls between today and a chosen number of days ahead, and lets
 * the user pick one to open. The constructor builds the widgets and ends with Fill, which rebuilds
 * the list and runs again on each change of the day count. Birthday rows carry their group and
 * record as item data, which OpenCurrent copies into chosen_ before it accepts. Days and Remind
 * read the widgets directly, so they answer however the dialog ended.
 */
#include "dialogs/UpcomingBirthdaysDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

constexpr int kGroupRole = Qt::UserRole;
constexpr int kRecordRole = Qt::UserRole + 1;

} // namespace

UpcomingBirthdaysDialog::UpcomingBirthdaysDialog(std::vector<UpcomingBirthdays::Person> people,
                                                 const QDate& today, int days, bool remind,
                                                 QWidget* parent)
    : QDialog(parent), people_(std::move(people)), today_(today)
{
    setWindowTitle(QStringLiteral("Upcoming Birthdays"));
    setObjectName(QStringLiteral("UpcomingBirthdaysDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* ahead = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Birthdays from today to &the next"), this);
    days_ = new QSpinBox(this);
    days_->setObjectName(QStringLiteral("spnDays"));
    days_->setRange(0, 366);
    // The spin box clamps this to the range above, so 400 becomes 366. It is set before
    // valueChanged is connected, so the first filling is the call at the end.
    days_->setValue(days);
    days_->setSuffix(QStringLiteral(" days"));
    label->setBuddy(days_);
    ahead->addWidget(label);
    ahead->addWidget(days_);
    ahead->addStretch();
    layout->addLayout(ahead);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstBirthdays"));
    list_->setMinimumSize(420, 220);
    layout->addWidget(list_);
    remind_ = new QCheckBox(
        QStringLiteral("&Remind me of these at start and each day (a desktop notification)"), this);
    remind_->setObjectName(QStringLiteral("chkRemind"));
    remind_->setChecked(remind);
    layout->addWidget(remind_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    open_ = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open_->setObjectName(QStringLiteral("btnOpen"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(open_, &QPushButton::clicked, this, &UpcomingBirthdaysDialog::OpenCurrent);
    connect(list_, &QListWidget::itemActivated, this, &UpcomingBirthdaysDialog::OpenCurrent);
    // Clearing the list in Fill can leave no current item, hence the null test first.
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        open_->setEnabled(list_->currentItem() &&
                          !list_->currentItem()->data(kRecordRole).toString().isEmpty());
    });
    connect(days_, &QSpinBox::valueChanged, this, &UpcomingBirthdaysDialog::Fill);
    Fill();
}

int UpcomingBirthdaysDialog::Days() const
{
    return days_->value();
}

bool UpcomingBirthdaysDialog::Remind() const
{
    return remind_->isChecked();
}

void UpcomingBirthdaysDialog::Fill()
{
    list_->clear();
    const auto upcoming = UpcomingBirthdays::Within(people_, today_, days_->value());
    for (const UpcomingBirthdays::Upcoming& u : upcoming) {
        // Both values go into one arg call, so a "%2" inside a person's text stays as it is.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1   (%2)").arg(UpcomingBirthdays::Text(u), u.person.group), list_);
        item->setData(kGroupRole, u.person.group);
        item->setData(kRecordRole, u.person.record);
    }
    if (upcoming.empty()) {
        auto* none = new QListWidgetItem(
            days_->value() == 0
                ? QStringLiteral("No birthday today")
                : QStringLiteral("No birthday from today to the next %1 days").arg(days_->value()),
            list_);
        // Without flags the row can be neither selected nor activated, and it carries no record
        // for OpenCurrent to take.
        none->setFlags(Qt::NoItemFlags);
    } else {
        list_->setCurrentRow(0);
    }
    open_->setEnabled(!upcoming.empty());
}

void UpcomingBirthdaysDialog::OpenCurrent()
{
    const QListWidgetItem* item = list_->currentItem();
    // Activating a row comes here without passing through the Open button, so the button's enabled
    // state is not enough and the row is tested again.
    if (!item || item->data(kRecordRole).toString().isEmpty())
        return;
    chosen_ = std::make_pair(item->data(kGroupRole).toString(), item->data(kRecordRole).toString());
    accept();
}
