#pragma once

#include "book/Records.h"
#include "core/IniFile.h"

#include <QStringList>

#include <optional>

// The record names a page lists of one group, sorted by SortNames, and the parse of the group
// file they came from. A save built on that parse changes them in place; any other change (a
// save built on another parse, names of another origin such as a filter's choice) makes the
// page read the group again, so a list never shows a stale group.
class GroupListing
{
  public:
    // Every record of the parse.
    void Read(const IniSnapshot& group);
    // Names that are not the group as a parse holds it; sorted here.
    void Show(QStringList names);
    const QStringList& Names() const { return names_; }
    // Whether these are the names of that very parse (read from it, or kept up with the saves
    // that made it): then they need not be read again.
    bool IsOf(const IniSnapshot& group) const
    {
        return generation_ != 0 && generation_ == group.Generation();
    }

    // Where a save moved one name: the row it left (before), the row it took (after); -1: none.
    struct Edit {
        int removed = -1;
        int inserted = -1;
    };
    // A save of the group that took out one name and put in another (either may be empty):
    // applied when the listing shows the parse the save was built on; nothing when the group
    // must be read again.
    std::optional<Edit> Take(const Records::GroupChange& change, const QString& removed,
                             const QString& added);

  private:
    QStringList names_;
    quint64 generation_ = 0; // 0: not a parse's names
};
