#pragma once

#include "book/Record.h"

#include <QString>

#include <utility>
#include <vector>

// What the preview card shows: the editor's inputs as they stand, the typed texts and numbers as
// a record and the pick lists as their texts are shown.
struct PreviewInputs {
    ContactRecord record;
    QString gender, day, month, zodiac, blood;
    // What else the contact holds, as the editor shows it: label and value.
    std::vector<std::pair<QString, QString>> more;
};

// The 25-line card, lines separated by a CR, in the accelerator form of a message box: typed
// values have every "&" doubled; the birth label's "&" marks its accelerator. What else the
// contact holds follows, a line each.
QString PreviewCard(const PreviewInputs& in);
