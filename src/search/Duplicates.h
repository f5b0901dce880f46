#pragma once

#include "book/DataPaths.h"
#include "core/Progress.h"

#include <QString>
#include <QStringList>

#include <vector>

// Records that are probably one person, found across groups in one pass over the files: the
// values that say who someone is (e-mail addresses, phone numbers, the name folded as the
// search folds it, the card's UID) are hashed, and records that share one form a candidate;
// no pair of records is ever compared outside a shared key.
namespace Duplicates
{

struct Member {
    QString group;
    QString record;
    bool operator==(const Member&) const = default;
};

struct Candidate {
    std::vector<Member> members; // two or more, in the order of the groups asked for
    // What agrees, as the user reads it: "e-mail ann@example.org", "phone +47 22 00 00 00",
    // "name Ann Lee", "UID urn:uuid:...".
    QStringList reasons;
    // An identical e-mail address, phone number or UID; a name alone is weak and is never
    // merged without the user's look.
    bool strong = false;
    // Fields a person has one of that hold different values ("birth date 12 May 1988 / 3 June
    // 1990", "gender"): probably two people after all.
    QStringList clashes;
};

// The keys values are compared by; empty when the value cannot say who someone is.
QString MailKey(const QString& mail); // trimmed, case ignored
QString NameKey(const QString& name); // folded as the search folds, blanks as one
// The digits; a number written with "+" or "00" and its country code agrees with the same
// number written without them (with or without the national "0"), see SamePhone.
QString PhoneKey(const QString& phone);
bool SamePhone(const QString& a, const QString& b); // both PhoneKey()s

// A value held by more records than this says nothing about who someone is (a switchboard, a
// family's e-mail address, a common name): it makes no candidate.
inline constexpr int kMostHolders = 8;

// The candidates among the records of these groups, strong ones first. A record may stand in a
// strong candidate and in a weak one (a name it shares with others).
// With `progress`, each record is a step, and a Cancel throws Progress::Cancelled.
std::vector<Candidate> Find(const DataPaths& paths, const QStringList& groups,
                            Progress* progress = nullptr);

} // namespace Duplicates
