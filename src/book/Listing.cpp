/*
 * Keeps one sorted list of names in step with a group by editing single rows; the generation
 * number decides whether an edit may stand in for reading again, and Show sets it to 0 so that
 * Take refuses until the next Read.
 */
#include "book/Listing.h"

#include "book/DataPaths.h"

void GroupListing::Read(const IniSnapshot& group)
{
    names_ = group.ReadSectionsSorted();
    generation_ = group.Generation();
}

void GroupListing::Show(QStringList names)
{
    SortNames(names);
    names_ = std::move(names);
    generation_ = 0;
}

std::optional<GroupListing::Edit> GroupListing::Take(const Records::GroupChange& change,
                                                     const QString& removed, const QString& added)
{
    if (generation_ == 0 || change.before != generation_)
        return std::nullopt;
    Edit edit;
    bool found = false;
    if (!removed.isEmpty()) {
        const int row = SortedPosition(names_, removed, found);
        if (found) {
            names_.removeAt(row);
            edit.removed = row;
        }
    }
    // Searched after the removal, so the row counts the list without the old name: A renamed to C
    // in A, B, D gives removed 0, inserted 1.
    if (!added.isEmpty()) {
        const int row = SortedPosition(names_, added, found);
        if (!found) {
            names_.insert(row, added);
            edit.inserted = row;
        }
    }
    generation_ = change.after;
    return edit;
}
