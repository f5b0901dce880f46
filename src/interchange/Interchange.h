#pragma once

#include "book/DataPaths.h"
#include "core/Progress.h"
#include "interchange/VCard.h"
#include "rules/UpcomingBirthdays.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Contacts to and from other programs: vCard files out of groups or viewer rows, a vCard file
// into a group, birthdays of groups as an iCalendar file.
namespace Interchange
{

// (group, record) pairs.
using RecordRefs = QList<std::pair<QString, QString>>;

// Every record of these groups, in file order, as one vCard file with the photos, written to
// `out` as the records are read (a large book is never held whole); gives the number of cards.
// What the version cannot hold of the cards records keep goes to `leftOut`, "record: line".
// With `progress`, each record is a step (a group's records are added to the total as it is
// opened), and a Cancel there throws Progress::Cancelled between two records.
int WriteVCardOfGroups(const DataPaths& paths, const QStringList& groups, VCard::Version version,
                       QIODevice& out, QStringList* leftOut = nullptr,
                       Progress* progress = nullptr);
// These records, in this order.
int WriteVCardOfRecords(const DataPaths& paths, const RecordRefs& records, VCard::Version version,
                        QIODevice& out, QStringList* leftOut = nullptr,
                        Progress* progress = nullptr);
// The same as one array.
QByteArray VCardOfGroups(const DataPaths& paths, const QStringList& groups,
                         VCard::Version version = VCard::Version::V4);
QByteArray VCardOfRecords(const DataPaths& paths, const RecordRefs& records,
                          VCard::Version version = VCard::Version::V4);

struct ImportReport {
    QString group;
    int cards = 0;
    QStringList records; // the names the cards were saved under, in order
    struct Card {
        int number = 0; // 1-based, in file order
        QString record;
        QStringList unplaced;
    };
    QList<Card> unplaced; // only cards with something left out
    struct Renamed {
        int number = 0;
        QString from; // the card's name
        QString to;   // the record's, one its photo's file can have
    };
    QList<Renamed> renamed;
    struct Merged {
        int number = 0;
        QString card;   // the card's name
        QString record; // the record it was merged into
    };
    QList<Merged> merged; // with ImportOptions::mergeSame

    // The report as the user reads it and saves it.
    QString Text() const;
};

// Reads a vCard file into the group: every card becomes a record (a name already in the group,
// or twice in the file, gets " (2)", " (3)" ...), all with one atomic rewrite of the group file
// with their photos, all or nothing. A card with a photo whose name cannot be a file name is
// saved under one that can (and reported). Anything wrong with the file (too large, not a vCard,
// cut short, a card without a name, a photo that does not decode) throws RolvikError before
// anything is written. With `progress`, each card is a step, and a Cancel there throws
// Progress::Cancelled before the group is written, which leaves it as it was.
struct ImportOptions {
    // A card that is a contact the group has already (the same UID, or the same name and an
    // e-mail address or phone number) is merged into that record (its values kept, the card's
    // added where the record has none, every other value of the card kept with it) instead of
    // being added as "Name (2)".
    bool mergeSame = false;
};
ImportReport ImportVCard(const DataPaths& paths, const QString& file, const QString& group,
                         Progress* progress = nullptr, ImportOptions options = {});
// How many cards of the file are contacts the group has already, as mergeSame finds them.
int CountSameContacts(const DataPaths& paths, const QString& file, const QString& group,
                      Progress* progress = nullptr);

// A record name for a card that no record in `taken` (case-folded names) has yet, which it then
// joins: the name itself, else with " (2)", " (3)" ...; with a photo, one its file can have.
QString FreeRecordName(QSet<QString>& taken, const QString& wanted, bool hasPhoto);

// A card's photo as a record keeps it: a picture other than JPEG becomes one; a JPEG is kept
// byte for byte once it decodes. Throws RolvikError naming the card when it does not.
QByteArray PhotoForRecord(const QByteArray& bytes, const QString& type, const QString& card);

// Every record of these groups with a birthday (a day 1 to 31 and a month; the year when it is
// written with four digits), in group and file order; its name the Name key, or the record's.
// With `progress`, each record is a step, and a Cancel throws Progress::Cancelled.
std::vector<UpcomingBirthdays::Person>
BirthdaysOf(const DataPaths& paths, const QStringList& groups, Progress* progress = nullptr);

// The birthdays of these groups as an iCalendar file.
// With `progress`, each record is a step, and a Cancel throws Progress::Cancelled.
// `remindDaysBefore`: an alarm that many days before each birthday (BirthdayCalendar).
QByteArray BirthdaysOfGroups(const DataPaths& paths, const QStringList& groups,
                             const QDateTime& stamp, Progress* progress = nullptr,
                             std::optional<int> remindDaysBefore = std::nullopt);

} // namespace Interchange
