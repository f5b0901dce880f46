/*
 * Turns stored profile values, search terms and mail values into addresses to open. The profile
 * rule exists twice, once on QString and once on UTF-8 bytes, and both take their domains from
 * SiteDomain; a change to one has to be made in the other.
 */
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
    // The domain counts wherever it stands and in either case, so "Twitter.com/ann" comes back
    // untouched, without a scheme being added.
    if (Lowered(value).contains(domain))
        return value;
    QString name = value;
    if (site == SocialSite::Twitter)
        name.remove(QLatin1Char('@'));
    return QStringLiteral("http://") + domain + QLatin1Char('/') + name;
}

QByteArray ProfileLinkUtf8(SocialSite site, QByteArrayView value)
{
    // Indexed by the enum's value, so the order has to follow SocialSite.
    static const QByteArray domains[] = {SiteDomain(SocialSite::Facebook).toLatin1(),
                                         SiteDomain(SocialSite::Twitter).toLatin1(),
                                         SiteDomain(SocialSite::Instagram).toLatin1()};
    const QByteArray& domain = domains[int(site)];
    const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    // Tries the domain at each offset that leaves room for it; a value shorter than the domain
    // skips the loop.
    for (qsizetype i = 0; i + domain.size() <= value.size(); ++i) {
        qsizetype k = 0;
        while (k < domain.size() && lowered(value[i + k]) == domain[k])
            ++k;
        if (k == domain.size())
            return value.toByteArray();
    }
    QByteArray link = "http://" + domain + '/';
    link.reserve(link.size() + value.size());
    for (const char c : value)
        if (site != SocialSite::Twitter || c != '@')
            link += c;
    return link;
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
    // Split before encoding, so the joining "+" stays bare while a typed one becomes "%2B": "a+b
    // c" gives "a%2Bb+c".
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
