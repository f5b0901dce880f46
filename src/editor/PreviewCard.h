#pragma once

#include <QString>

// What the preview card shows: the editor's inputs as they stand (list texts as shown).
struct PreviewInputs {
    QString gender, name, nickName, birthPlace, day, month, year, zodiac, blood;
    int height = 0, weight = 0;
    QString company, occupation, phone, mobile, fax, bbPin, address, mail, web, facebook, twitter,
        instagram, hobby, ambition, food, drink, tag;
};

// The 25-line card, lines separated by a CR, in the accelerator form of a message box: typed
// values have every "&" doubled; the birth label's "&" marks its accelerator.
QString PreviewCard(const PreviewInputs& in);
