#pragma once

#include "book/Record.h"

#include <QString>

#include <vector>

// What a contact's card holds beyond the 27 fields (a second phone, a note, an anniversary, a
// spouse's name, a messenger), as a person reads it, and the edits the record editor makes to
// it. Works on the record's card lines; nothing here touches a widget.
namespace CardExtras
{

enum class Kind { Phone, Email, Address, Note, Date, Other };

struct Item {
    int line = -1; // its place among the record's card lines
    Kind kind = Kind::Other;
    QString label; // "Phone (work)", "E-mail (home)", "Anniversary", "Spouse", "X-FOO"
    QString value; // as text: escapes undone, an address's parts joined with ", "
    bool editable = false;
};

// Every card line that gives none of the 27 fields a value and is not the card's own frame
// (its name, its UID, the labels of grouped properties), in the card's order.
std::vector<Item> Of(const ContactRecord& record);

// The line's value changed to `value` (its group and parameters stay); an empty value removes
// the line.
void SetValue(ContactRecord& record, int line, const QString& value);
// How the list names a new line of that kind ("Phone (work)").
QString LabelFor(Kind kind, const QString& type);
// A new line of that kind at the card's end ("work", "home", "cell"... as its TYPE, or none);
// where the kind's field (Phone, Mobile, Fax, E-Mail, Address) is empty, the field takes the
// value instead.
void Add(ContactRecord& record, Kind kind, const QString& type, const QString& value);
void Remove(ContactRecord& record, int line);

// The card's first note, which the editor shows as a field of its own; setting it adds,
// changes or removes that line.
QString Note(const ContactRecord& record);
void SetNote(ContactRecord& record, const QString& note);

} // namespace CardExtras
