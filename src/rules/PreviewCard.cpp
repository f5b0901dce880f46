/*
 * Builds the preview text of a contact from the editor's inputs, one captioned line at a time.
 * Typed texts pass through an escaping step first, while pick list texts and numbers go in as they
 * are.
 */
#include "rules/PreviewCard.h"

namespace
{

// Works on a copy, as replace changes the string in place: "R&B" becomes "R&&B".
QString Typed(const QString& value)
{
    QString out = value;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString PreviewCard(const PreviewInputs& in)
{
    const ContactRecord& r = in.record;
    QString card;
    // Puts the CR before a line, not after it, so the card neither begins nor ends with one.
    auto line = [&card](Field f, const QString& value) {
        const PreviewCaption& caption = Info(f).preview;
        if (!card.isEmpty())
            card += QLatin1Char('\r');
        card += QLatin1String(caption.text) + QString(caption.tabs, QLatin1Char('\t')) +
                QStringLiteral(": ") + value;
    };
    line(Field::Gen, in.gender);
    line(Field::Name, Typed(r.Text(Field::Name)));
    line(Field::NName, Typed(r.Text(Field::NName)));
    line(Field::BP, Typed(r.Text(Field::BP)) + QStringLiteral(", ") + in.day + QLatin1Char(' ') +
                        in.month + QLatin1Char(' ') + Typed(r.Text(Field::Year)));
    // The sign has no Field of its own, so its caption and CR are written out here.
    card += QStringLiteral("\rZodiac \t\t\t: ") + in.zodiac;
    line(Field::BG, in.blood);
    line(Field::Height, QString::number(r.Number(Field::Height)) + QStringLiteral(" cm"));
    line(Field::Weight, QString::number(r.Number(Field::Weight)) + QStringLiteral(" kg"));
    for (const Field f : FieldCatalogue::kPreviewTyped)
        line(f, Typed(r.Text(f)));
    for (const auto& [label, value] : in.more)
        card += QLatin1Char('\r') + Typed(label) + QStringLiteral(" : ") + Typed(value);
    return card;
}
