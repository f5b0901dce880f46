// The ID Manager's exchanges with other programs and files: vCard export and import (with
// the merge of contacts the group has already), the birthday exports and the upcoming
// birthdays, and Find Duplicates.
#include "app/IdManagerPage.h"

#include "app/RecordList.h"
#include "app/Settings.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/SaveFile.h"
#include "dialogs/AddToGroups.h"
#include "dialogs/BirthdayExport.h"
#include "dialogs/DuplicatesDialog.h"
#include "dialogs/ImportReportDialog.h"
#include "dialogs/UpcomingBirthdaysDialog.h"
#include "interchange/Interchange.h"
#include "interchange/RecordMerge.h"
#include "platform/Dialogs.h"
#include "widgets/BackgroundWork.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>

void IdManagerPage::btnExportClick()
{
    TfrmExport dialog(
        paths_, platform_, [] { return QDate::currentDate().year(); }, this);
    dialog.exec();
}

namespace
{

// The groups to export: every group listed, the current one ticked; empty when cancelled.
QStringList ChooseGroups(QWidget* parent, const QString& title, const QStringList& groups,
                         const QString& current)
{
    TfrmACM dialog(groups, parent);
    dialog.SetTitle(title);
    dialog.Tick(current);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Chosen();
}

} // namespace

namespace
{

// How many lines of the file are exactly `line` (values never start a line: line breaks in
// them are escaped).
qsizetype LinesCount(const QByteArray& file, const QByteArray& line)
{
    return (file.startsWith(line + "\r\n") ? 1 : 0) + file.count("\n" + line + "\r\n");
}

} // namespace

void IdManagerPage::ExportGroupsVCard()
{
    const QStringList groups =
        ChooseGroups(this, QStringLiteral("Export to vCard"), GroupNames(), CurrentGroup());
    if (groups.isEmpty())
        return;
    const auto choice = platform_.dialogs->SaveFile(
        {QStringLiteral("Export to vCard"), QLatin1String(VCard::kSaveFilter),
         QStringLiteral("vcf"),
         groups.size() == 1 ? groups[0] + QStringLiteral(".vcf") : QStringLiteral("contacts.vcf")});
    if (!choice)
        return;
    SaveFile file(choice->fileName);
    const VCard::Version version = VCard::VersionOfFilter(choice->filterIndex);
    QStringList leftOut;
    int cards = 0;
    // Cancelled, the file goes and the old one stays as it was.
    if (!BackgroundWork::Run(this, QStringLiteral("Exporting to vCard..."),
                             [&](Progress& progress) {
                                 cards = Interchange::WriteVCardOfGroups(paths_, groups, version,
                                                                         file, &leftOut, &progress);
                                 file.Commit();
                             })) {
        emit done(QStringLiteral("Export cancelled: no file was written"));
        return;
    }
    emit done(SavedMessage(cards, QStringLiteral("record"), choice->fileName));
    TellLeftOut(*platform_.dialogs, QStringLiteral("Export to vCard"),
                version == VCard::Version::V3, leftOut);
}

void IdManagerPage::ImportVCard()
{
    ImportVCardFiles(platform_.dialogs->OpenFiles(
        {QStringLiteral("Import vCard"),
         QStringLiteral("vCard File (*.vcf;*.vcard)|*.[vV][cC][fF];*.[vV][cC][aA][rR][dD]"),
         QStringLiteral("vcf"),
         {}}));
}

void IdManagerPage::ImportVCardFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // Into the group shown; with none, into the default group, as a first save does.
    const QString group = book_.HasCurrentGroup() ? CurrentGroup() : Records::kDefaultGroup;
    CheckMyID();
    // Cards that are contacts the group has already: merged into them if the user wants, instead
    // of coming in as "Name (2)". The group's file says whether it has records (a filter may
    // list none of them).
    Interchange::ImportOptions options;
    if (book_.HasCurrentGroup() && IniFile(GroupFile()).Snapshot().SectionCount() > 0) {
        int same = 0;
        if (!BackgroundWork::Run(this, QStringLiteral("Looking for contacts the group has..."),
                                 [&](Progress& progress) {
                                     for (const QString& file : files)
                                         same += Interchange::CountSameContacts(paths_, file, group,
                                                                                &progress);
                                 }))
            return;
        options.mergeSame =
            same > 0 &&
            platform_.dialogs->ConfirmYesNo(
                QStringLiteral("%1 of these cards are contacts the group \"%2\" has already (the "
                               "same UID, or the same name and an e-mail address or phone "
                               "number).\n\nMerge them into those records instead of adding them "
                               "again? Nothing of either is lost, and Undo takes the import back.")
                    .arg(same)
                    .arg(group));
    }
    // Each file is one change of the group, all or nothing; one that fails stops the rest, and
    // the report says what came in before it.
    Interchange::ImportReport all;
    all.group = group;
    QString failed;
    // Off the window's thread; a Cancel stops the file being read, which then changes nothing.
    std::optional<GroupListing> listed;
    const bool whole =
        BackgroundWork::Run(this, QStringLiteral("Importing vCard..."), [&](Progress& progress) {
            for (const QString& file : files) {
                try {
                    const Interchange::ImportReport one =
                        Interchange::ImportVCard(paths_, file, group, &progress, options);
                    for (Interchange::ImportReport::Card card : one.unplaced) {
                        card.number += all.cards;
                        all.unplaced << card;
                    }
                    for (Interchange::ImportReport::Renamed renamed : one.renamed) {
                        renamed.number += all.cards;
                        all.renamed << renamed;
                    }
                    for (Interchange::ImportReport::Merged merged : one.merged) {
                        merged.number += all.cards;
                        all.merged << merged;
                    }
                    all.cards += one.cards;
                    all.records += one.records;
                } catch (const RolvikError& e) {
                    failed = e.message();
                    break;
                }
            }
            // The group's list sorted here too: a large group takes a while.
            listed.emplace().Read(IniFile(paths_.GroupFile(group)).Snapshot());
        });
    prepared_ = std::move(listed);
    book_.Reload(group);
    if (!whole)
        emit done(all.cards > 0 ? QStringLiteral("Import cancelled: the files before the one "
                                                 "being read came in (%1 records)")
                                      .arg(all.cards)
                                : QStringLiteral("Import cancelled: nothing was imported"));
    emit autoFilterRequested();
    if (all.cards > 0) {
        ImportReportDialog dialog(platform_, all, this);
        dialog.exec();
    }
    if (!failed.isEmpty())
        throw RolvikError(failed);
}

void IdManagerPage::FindDuplicatesClick()
{
    const QStringList all = GroupNames();
    if (all.isEmpty()) {
        emit done(QStringLiteral("No group to look for duplicates in"));
        return;
    }
    // A merge may take the editor's record away: a change typed there is settled first.
    if (!MayLeaveEditor())
        return;
    TfrmACM choose(all, this);
    choose.SetTitle(QStringLiteral("Find Duplicates in"));
    for (const QString& group : all)
        choose.Tick(group);
    if (choose.exec() != QDialog::Accepted || choose.Chosen().isEmpty())
        return;
    QStringList merged;
    DuplicatesDialog dialog(
        paths_, platform_, choose.Chosen(), all,
        [this, &merged](const std::vector<RecordMerge::Source>& sources, const QString& group,
                        const QString& record, const ContactRecord& contact,
                        const QByteArray& photo) {
            QStringList touched{group};
            for (const RecordMerge::Source& s : sources)
                if (!touched.contains(s.group))
                    touched << s.group;
            // The groups are read again whatever happened: a failure part way leaves some of
            // them changed.
            const QString shown = CurrentGroup();
            try {
                RecordMerge::Apply(paths_, sources, group, record, contact, photo);
            } catch (...) {
                book_.Reload(shown);
                throw;
            }
            book_.Reload(shown);
            for (const QString& g : touched)
                emit book_.edited(g); // a linked group sends the merge at its next sync
            merged << QStringLiteral("%1 in %2").arg(record, group);
        },
        this);
    dialog.exec();
    if (merged.isEmpty())
        return;
    BlankEditor(); // its record may be one that went
    emit autoFilterRequested();
    emit done(QStringLiteral("Merged %1 (Ctrl+Z in each group changed undoes it)")
                  .arg(merged.join(QStringLiteral(", "))));
}

void IdManagerPage::ExportBirthdaysCalendar()
{
    const QStringList groups = ChooseGroups(this, QStringLiteral("Export Birthdays to iCalendar"),
                                            GroupNames(), CurrentGroup());
    if (groups.isEmpty())
        return;
    const auto choice =
        platform_.dialogs->SaveFile({QStringLiteral("Export Birthdays to iCalendar"),
                                     QStringLiteral("iCalendar File (*.ics)|*.ics"),
                                     QStringLiteral("ics"), QStringLiteral("birthdays.ics")});
    if (!choice)
        return;
    // Cancelled, the box gives its default: no reminder.
    const QString days = platform_.dialogs
                             ->InputBox(QStringLiteral("Export Birthdays to iCalendar"),
                                        QStringLiteral("Remind of each birthday how many days "
                                                       "before? (0: on the day; empty: no "
                                                       "reminder)"),
                                        QString())
                             .trimmed();
    std::optional<int> remind;
    if (!days.isEmpty()) {
        bool number = false;
        remind = days.toInt(&number);
        if (!number || *remind < 0 || *remind > 365) {
            platform_.dialogs->Message(QStringLiteral(
                "A reminder is a number of days from 0 to 365; nothing was exported."));
            return;
        }
    }
    QByteArray calendar;
    if (!BackgroundWork::Run(
            this, QStringLiteral("Exporting birthdays..."), [&](Progress& progress) {
                calendar = Interchange::BirthdaysOfGroups(
                    paths_, groups, QDateTime::currentDateTimeUtc(), &progress, remind);
                SaveWholeFile(choice->fileName, calendar);
            })) {
        emit done(QStringLiteral("Export cancelled: no file was written"));
        return;
    }
    emit done(SavedMessage(LinesCount(calendar, "BEGIN:VEVENT"), QStringLiteral("birthday"),
                           choice->fileName));
}

void IdManagerPage::UpcomingBirthdaysClick()
{
    const QStringList groups = GroupNames();
    std::vector<UpcomingBirthdays::Person> people;
    if (!BackgroundWork::Run(this, QStringLiteral("Reading the birthdays..."),
                             [&](Progress& progress) {
                                 people = Interchange::BirthdaysOf(paths_, groups, &progress);
                             }))
        return;
    const int days = BirthdayDays(*platform_.registry);
    const bool remind = BirthdayRemindersOn(*platform_.registry);
    UpcomingBirthdaysDialog dialog(std::move(people), QDate::currentDate(), days, remind, this);
    dialog.exec();
    if (dialog.Days() != days)
        CreateRegKey(*platform_.registry, kRegKey, kBirthdayDaysName,
                     QString::number(dialog.Days()));
    if (dialog.Remind() != remind)
        CreateRegKey(*platform_.registry, kRegKey, kBirthdayRemindersName,
                     dialog.Remind() ? QStringLiteral("1") : QStringLiteral("0"));
    if (const auto chosen = dialog.Chosen(); chosen && !ShowRecord(chosen->first, chosen->second))
        emit done(QStringLiteral("\"%1\" is no longer in the group \"%2\".")
                      .arg(chosen->second, chosen->first));
}
