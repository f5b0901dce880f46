#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// Merging one contact changed on both sides since they last agreed, property by property: a
// property changed on one side only takes that side's lines, one changed alike on both is no
// clash, and lines only added on both sides (a second phone here, a third there) are all kept.
// Only a property changed differently on both sides is a clash. What a server re-stamps (REV,
// PRODID, VERSION), the order of the lines and their folding are no change. Photos are the
// caller's: no card here holds one.
namespace Sync
{

struct MergeInput {
    QByteArray base;      // the server's card when both sides last agreed
    QByteArray ourBase;   // that card as this program writes it
    QByteArray ours;      // the contact here now, as this program writes it
    QByteArray theirs;    // the server's card now
    QByteArray ourTheirs; // that card as this program writes it
};

struct Merged {
    std::optional<QByteArray> card; // the server's card with our changes in; none on a clash
    QStringList clashes;            // the properties changed differently on both sides
};

Merged MergeCards(const MergeInput& input);

// Whether two cards hold the same contact, but for the stamps, order and folding above (and
// their photos). False when either cannot be read.
bool SameContact(const QByteArray& a, const QByteArray& b);

} // namespace Sync
