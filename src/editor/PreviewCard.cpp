#include "editor/PreviewCard.h"

#include <QStringList>

namespace
{

QString Typed(const QString& value)
{
    QString out = value;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString PreviewCard(const PreviewInputs& in)
{
    const QString three = QStringLiteral("\t\t\t: "), two = QStringLiteral("\t\t: ");
    QString card = QStringLiteral("Gender \t\t\t: ") + in.gender;
    auto line = [&card](const char* label, const QString& separator, const QString& value) {
        card += QLatin1Char('\r') + QLatin1String(label) + separator + value;
    };
    line("Name ", three, Typed(in.name));
    line("Nick Name ", two, Typed(in.nickName));
    line("&Birth Place && Birth Date", QStringLiteral("\t: "),
         Typed(in.birthPlace) + QStringLiteral(", ") + in.day + QLatin1Char(' ') + in.month +
             QLatin1Char(' ') + Typed(in.year));
    line("Zodiac ", three, in.zodiac);
    line("Blood Group ", two, in.blood);
    line("Height ", three, QString::number(in.height) + QStringLiteral(" cm"));
    line("Weight ", three, QString::number(in.weight) + QStringLiteral(" kg"));
    line("Company ", two, Typed(in.company));
    line("Occupation ", two, Typed(in.occupation));
    line("Phone  ", three, Typed(in.phone));
    line("Mobile Phone ", two, Typed(in.mobile));
    line("Fax ", three, Typed(in.fax));
    line("BB PIN ", three, Typed(in.bbPin));
    line("Address ", three, Typed(in.address));
    line("E-Mail ", three, Typed(in.mail));
    line("Website ", three, Typed(in.web));
    line("Facebook ", two, Typed(in.facebook));
    line("Twitter ", three, Typed(in.twitter));
    line("Instagram ", two, Typed(in.instagram));
    line("Hobby ", three, Typed(in.hobby));
    line("Ambition ", two, Typed(in.ambition));
    line("Favorite Food ", two, Typed(in.food));
    line("Favorite Drink ", two, Typed(in.drink));
    line("Tag ", three, Typed(in.tag));
    return card;
}
