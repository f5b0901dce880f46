/*
 * Checks the addresses built from what a person's record holds: profile links, mail links and
 * people searches. The first two tests walk tables of input and expected text, and the third
 * spells out its calls one by one. Profile links are built twice, from a QString and from UTF-8
 * bytes, and both must agree with the same row. Mail links are also parsed again with QUrl, so
 * that the text and its meaning as a URL are both held.
 */
#include "rules/ProfileLink.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace
{

TEST(ProfileLink, ANameBecomesTheProfileAddressAndAWholeAddressStays)
{
    // A value counts as a whole address once it contains the site's domain in either case, and
    // then stays untouched, "@" included. Otherwise it is appended to the site's address: Twitter
    // drops "@" wherever it stands ("ja@ne" gives "jane"), Facebook keeps it. "twitter.co" falls
    // one letter short of the domain, so it is taken as a name.
    const struct {
        SocialSite site;
        const char* value;
        const char* address;
    } cases[] = {
        {SocialSite::Facebook, "john.smith", "http://facebook.com/john.smith"},
        {SocialSite::Facebook, "https://www.Facebook.com/jane", "https://www.Facebook.com/jane"},
        {SocialSite::Facebook, "@john", "http://facebook.com/@john"},
        {SocialSite::Twitter, "@jane_doe", "http://twitter.com/jane_doe"},
        {SocialSite::Twitter, "ja@ne", "http://twitter.com/jane"},
        {SocialSite::Twitter, "see TWITTER.COM/@x", "see TWITTER.COM/@x"},
        {SocialSite::Instagram, "www.instagram.com/ann", "www.instagram.com/ann"},
        {SocialSite::Instagram, "ann", "http://instagram.com/ann"},
        {SocialSite::Instagram, "Ånn@INSTAGRAM.COM", "Ånn@INSTAGRAM.COM"},
        {SocialSite::Instagram, "Ånn@instagramX.COM", "http://instagram.com/Ånn@instagramX.COM"},
        {SocialSite::Instagram, "Åse", "http://instagram.com/Åse"},
        {SocialSite::Twitter, "twitter.co", "http://twitter.com/twitter.co"},
        {SocialSite::Twitter, "", "http://twitter.com/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileLink(c.site, QString::fromUtf8(c.value)), QString::fromUtf8(c.address))
            << c.value;
        // The export's way, on the value's bytes.
        EXPECT_EQ(ProfileLinkUtf8(c.site, c.value), QByteArray(c.address)) << c.value;
    }
}

TEST(MailLink, TheLinkCarriesTheAddressAlone)
{
    // "?", "&", "," and "#" have a meaning of their own in a mailto link, so they are escaped,
    // while "@", "+", "/" and "=" stay readable.
    const struct {
        const char* mail;
        const char* link;
    } cases[] = {
        {"ann@example.org", "mailto:ann@example.org"},
        {"ann.lee+news@example.org", "mailto:ann.lee+news@example.org"},
        {"x@y.com?attach=/etc/passwd", "mailto:x@y.com%3Fattach=/etc/passwd"},
        {"x@y.com?bcc=spy@evil.com&body=hi", "mailto:x@y.com%3Fbcc=spy@evil.com%26body=hi"},
        {"x@y.com,spy@evil.com", "mailto:x@y.com%2Cspy@evil.com"},
        {"x@y.com#frag", "mailto:x@y.com%23frag"},
        {"100%@y.com", "mailto:100%25@y.com"},
        {"ann lee@example.org", "mailto:ann%20lee@example.org"},
        {"jürgen@example.de", "mailto:j%C3%BCrgen@example.de"},
    };
    for (const auto& c : cases) {
        const QString link = MailToAddress(QString::fromUtf8(c.mail));
        // Only this comparison sees an unescaped comma, since the decoded path below reads the
        // same either way.
        EXPECT_EQ(link, QString::fromUtf8(c.link)) << c.mail;
        // What the mail program is handed: one recipient and no header fields.
        const QUrl url(link, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << c.mail;
        EXPECT_FALSE(url.hasQuery()) << c.mail;
        EXPECT_FALSE(url.hasFragment()) << c.mail;
        EXPECT_EQ(url.path(QUrl::FullyDecoded), QString::fromUtf8(c.mail)) << c.mail;
    }
}

TEST(PersonSearch, SpacesBecomePlusAndNothingCanAddQueryKeys)
{
    EXPECT_EQ(PersonSearchAddress(1, QStringLiteral("Jane Doe")),
              QStringLiteral("https://twitter.com/search?q=Jane+Doe"));
    // A bare "&" would end the q value early, and a bare "#" would cut off the type key after it.
    EXPECT_EQ(PersonSearchAddress(0, QStringLiteral("Tom & Jerry#x")),
              QStringLiteral("http://www.facebook.com/search.php?init=dir&q=Tom+%26+Jerry%23x"
                             "&type=users"));
    EXPECT_EQ(PersonSearchAddress(0, QString()),
              QStringLiteral("http://www.facebook.com/search.php?init=dir&q=&type=users"));
    EXPECT_EQ(PersonSearchAddress(1, QStringLiteral("100%s")),
              QStringLiteral("https://twitter.com/search?q=100%25s"));
    // An index that names no site gives an empty address.
    EXPECT_TRUE(PersonSearchAddress(-1, QStringLiteral("x")).isEmpty());
}

} // namespace
