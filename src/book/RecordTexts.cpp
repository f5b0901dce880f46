/*
 * Supplies the fixed texts behind a record's pick lists and derives the star sign and the day list
 * from parts of a date. The name lists are built on first use and then shared by reference. Months
 * are counted in two ways: ZodiacSign from 1, MonthNames and DayItems from 0, so a caller going
 * from a list index to a sign must add 1.
 */
#include "book/RecordTexts.h"

namespace
{

struct MonthSigns {
    int firstEnd;  // last day of the first range
    int secondEnd; // last day of the second range
    const char* first;
    const char* second;
};

// Indexed by month - 1. The second sign of each row is the first of the next, and December's leads
// back to January's.
const MonthSigns kSigns[12] = {
    {19, 31, "Capricornus", "Aquarius"}, {18, 29, "Aquarius", "Pisces"},
    {20, 31, "Pisces", "Aries"},         {19, 30, "Aries", "Taurus"},
    {20, 31, "Taurus", "Gemini"},        {21, 30, "Gemini", "Cancer"},
    {22, 31, "Cancer", "Leo"},           {22, 31, "Leo", "Virgo"},
    {22, 30, "Virgo", "Libra"},          {23, 31, "Libra", "Scorpio"},
    {21, 30, "Scorpio", "Sagitarius"},   {21, 31, "Sagitarius", "Capricornus"},
};

} // namespace

QString ZodiacSign(int day, int month)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    const MonthSigns& m = kSigns[month - 1];
    // 19 January gives Capricornus and 20 January Aquarius; 30 February lies past both ends and
    // gives an empty text.
    if (day <= m.firstEnd)
        return QString::fromLatin1(m.first);
    if (day <= m.secondEnd)
        return QString::fromLatin1(m.second);
    return {};
}

const QStringList& MonthNames()
{
    static const QStringList names = {
        QStringLiteral("January"),  QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),    QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),     QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"),  QStringLiteral("November"), QStringLiteral("December"),
        QStringLiteral("[Unknown]")};
    return names;
}

QStringList DayItems(int monthIndex)
{
    int last;
    // The index starts at 0, so 1 is February and 3, 5, 8 and 10 are the months of 30 days. Index
    // 12, "[Unknown]", takes the default of 31.
    switch (monthIndex) {
    case -1:
        return {};
    case 1:
        last = 29; // no leap-year rule: the year takes no part
        break;
    case 3:
    case 5:
    case 8:
    case 10:
        last = 30;
        break;
    default:
        last = 31;
        break;
    }
    QStringList days;
    // Starting at 0 makes each item's index equal to its day; February gives 30 items, "0" to
    // "29".
    for (int d = 0; d <= last; ++d)
        days << QString::number(d);
    return days;
}

const QStringList& ZodiacNames()
{
    // Spelled exactly as in kSigns: a name changed in one place alone would no longer equal what
    // ZodiacSign returns.
    static const QStringList names = {
        QStringLiteral("Aquarius"),    QStringLiteral("Aries"),  QStringLiteral("Cancer"),
        QStringLiteral("Capricornus"), QStringLiteral("Gemini"), QStringLiteral("Leo"),
        QStringLiteral("Libra"),       QStringLiteral("Pisces"), QStringLiteral("Sagitarius"),
        QStringLiteral("Scorpio"),     QStringLiteral("Taurus"), QStringLiteral("Virgo")};
    return names;
}

const QStringList& GenderNames()
{
    // Records store the position, so reordering these items would change what existing records
    // show.
    static const QStringList names = {QStringLiteral("Female"), QStringLiteral("Male"),
                                      QStringLiteral("[Unknown]")};
    return names;
}

const QStringList& BloodGroupNames()
{
    static const QStringList names = {QStringLiteral("A"), QStringLiteral("B"),
                                      QStringLiteral("AB"), QStringLiteral("O"),
                                      QStringLiteral("[Unknown]")};
    return names;
}

QString Lowered(const QString& text)
{
    QString out = text;
    // Only the 26 ASCII letters change, so "ÅSE" becomes "Åse", unlike with QString::toLower.
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}
