#pragma once

#include "rules/UpcomingBirthdays.h"

#include <QDate>
#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

// The birthdays of today and the next days, soonest first, each opening its record; and the
// reminders' settings: how many days ahead, and whether to be reminded at start and each day.
class UpcomingBirthdaysDialog : public QDialog
{
    Q_OBJECT
  public:
    UpcomingBirthdaysDialog(std::vector<UpcomingBirthdays::Person> people, const QDate& today,
                            int days, bool remind, QWidget* parent = nullptr);

    int Days() const;
    bool Remind() const;
    // The record to open (group, record), when the dialog ended with Open or a double-click.
    std::optional<std::pair<QString, QString>> Chosen() const { return chosen_; }
    QListWidget* List() const { return list_; }

  private:
    void Fill();
    void OpenCurrent();

    std::vector<UpcomingBirthdays::Person> people_;
    QDate today_;
    QListWidget* list_ = nullptr;
    QSpinBox* days_ = nullptr;
    QCheckBox* remind_ = nullptr;
    QPushButton* open_ = nullptr;
    std::optional<std::pair<QString, QString>> chosen_;
};
