#pragma once

#include "book/Record.h"

#include <QString>

// What the preview card shows: the editor's inputs as they stand, the typed texts and numbers as
// a record and the pick lists as their texts are shown.
struct PreviewInputs {
    ContactRecord record;
    QString gender, day, month, zodiac, blood;
};

// The 25-line card, lines separated by a CR, in the accelerator form of a message box: typed
// values have every "&" doubled; the birth label's "&" marks its accelerator.
QString PreviewCard(const PreviewInputs& in);
