#pragma once

#include "book/RecordTexts.h"
#include "core/IniFile.h"

#include <QString>
#include <QStringList>

#include <vector>

// Narrowing a group's record list by the value of one field. No widgets here: the filter box
// reads its controls into a FilterChoice and the page runs FilterRecords over one parse.
enum class MatchRule { All, Index, Sign, BeginsWith, Contains };

struct Category {
    QString item;   // the text in the category list
    QString key;    // the record key matched (empty for "[ Show All ]")
    int keyDefault; // the value of a missing index key
    MatchRule rule;
    bool editable;         // free text instead of a pick-only list
    QStringList subItems;  // the pick-only items
    int selectAfterChange; // the item selected after the category changes; -1 none
};

// The 19 categories, "[ Show All ]" first.
const std::vector<Category>& Categories();

struct FilterChoice {
    int category = 0; // -1: none selected
    QString text;     // the sub-category box's text
    int subIndex = 0; // its selected item, -1 for none
};

// The record names of the file, in file order, whose record matches: every one for
// "[ Show All ]" or no category.
QStringList FilterRecords(const IniSnapshot& file, const FilterChoice& choice);
