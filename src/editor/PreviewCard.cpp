/*
 * Joins the editor's values into one text, each line made of a label, tabs, a colon and the value.
 * The first lines are written one by one, because they mix typed texts, pick-list texts and
 * numbers; the plain text fields follow from a table whose order is their order on the card. Typed
 * texts go through Typed, the other values go in as they are.
 */
#include "editor/PreviewCard.h"

namespace
{

QString Typed(const QString& value)
{
    // Works on a copy, since replace changes its string in place: "A & B" becomes "A && B".
    QString out = value;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The lines after the birth line that show one typed field each, with their labels.
struct TypedLine {
    const char* label;
    // Tabs between label and colon; longer labels take fewer, to keep the colons near one column.
    int tabs;
    Field field;
};
constexpr TypedLine kTypedLines[] = {
    {"Company ", 2, Field::Company},
    {"Occupation ", 2, Field::Occupation},
    {"Phone  ", 3, Field::PN},
    {"Mobile Phone ", 2, Field::HPN},
    {"Fax ", 3, Field::Fax},
    {"BB PIN ", 3, Field::BBPIN},
    {"Address ", 3, Field::Address},
    {"E-Mail ", 3, Field::Mail},
    {"Website ", 3, Field::Web},
    {"Facebook ", 2, Field::FB},
    {"Twitter ", 3, Field::TWT},
    {"Instagram ", 2, Field::Instagram},
    {"Hobby ", 3, Field::Hobby},
    {"Ambition ", 2, Field::Ambition},
    {"Favorite Food ", 2, Field::FFood},
    {"Favorite Drink ", 2, Field::FDrink},
    {"Tag ", 3, Field::Tag},
};

} // namespace

QString PreviewCard(const PreviewInputs& in)
{
    const ContactRecord& r = in.record;
    // The first line is written without the lambda, which puts a CR before its line, so the card
    // neither starts nor ends with one.
    QString card = QStringLiteral("Gender \t\t\t: ") + in.gender;
    auto line = [&card](const char* label, int tabs, const QString& value) {
        card += QLatin1Char('\r') + QLatin1String(label) + QString(tabs, QLatin1Char('\t')) +
                QStringLiteral(": ") + value;
    };
    line("Name ", 3, Typed(r.Text(Field::Name)));
    line("Nick Name ", 2, Typed(r.Text(Field::NName)));
    line("&Birth Place && Birth Date", 1,
         Typed(r.Text(Field::BP)) + QStringLiteral(", ") + in.day + QLatin1Char(' ') + in.month +
             QLatin1Char(' ') + Typed(r.Text(Field::Year)));
    line("Zodiac ", 3, in.zodiac);
    line("Blood Group ", 2, in.blood);
    line("Height ", 3, QString::number(r.Number(Field::Height)) + QStringLiteral(" cm"));
    line("Weight ", 3, QString::number(r.Number(Field::Weight)) + QStringLiteral(" kg"));
    for (const TypedLine& typed : kTypedLines)
        line(typed.label, typed.tabs, Typed(r.Text(typed.field)));
    return card;
}
