#include "rules/ProfileLink.h"

#include "book/RecordTexts.h"

#include <QStringList>
#include <QUrl>

QString SiteDomain(SocialSite site)
{
    switch (site) {
    case SocialSite::Facebook:
        return QStringLiteral("facebook.com");
    case SocialSite::Twitter:
        return QStringLiteral("twitter.com");
    case SocialSite::Instagram:
        return QStringLiteral("instagram.com");
    }
    return {};
}

QString ProfileLink(SocialSite site, const QString& value)
{
    const QString domain = SiteDomain(site);
    if (Lowered(value).contains(domain))
        return value;
    QString name = value;
    if (site == SocialSite::Twitter)
        name.remove(QLatin1Char('@'));
    return QStringLiteral("http://") + domain + QLatin1Char('/') + name;
}

QString PersonSearchAddress(int site, const QString& term)
{
    QString address;
    if (site == 0)
        address = QStringLiteral("http://") + kFacebookWebHost +
                  QStringLiteral("/search.php?init=dir&q=%s&type=users");
    else if (site == 1)
        address = QStringLiteral("https://") + SiteDomain(SocialSite::Twitter) +
                  QStringLiteral("/search?q=%s");
    QStringList pieces = term.split(QLatin1Char(' '));
    for (QString& piece : pieces)
        piece = QString::fromLatin1(QUrl::toPercentEncoding(piece));
    return address.replace(QStringLiteral("%s"), pieces.join(QLatin1Char('+')));
}

QString MailToAddress(const QString& mail)
{
    return QStringLiteral("mailto:") +
           QString::fromLatin1(QUrl::toPercentEncoding(mail, "@!$'()*+;=:~/"));
}
