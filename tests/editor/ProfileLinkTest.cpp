#include "editor/ProfileLink.h"

#include <gtest/gtest.h>

namespace
{

TEST(ProfileLink, ANameBecomesTheProfileAddressAndAWholeAddressStays)
{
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileLink(c.site, QString::fromUtf8(c.value)), QString::fromUtf8(c.address))
            << c.value;
}

TEST(PersonSearch, SpacesBecomePlusAndNothingCanAddQueryKeys)
{
    EXPECT_EQ(PersonSearchAddress(1, QStringLiteral("Jane Doe")),
              QStringLiteral("https://twitter.com/search?q=Jane+Doe"));
    EXPECT_EQ(PersonSearchAddress(0, QStringLiteral("Tom & Jerry#x")),
              QStringLiteral("http://www.facebook.com/search.php?init=dir&q=Tom+%26+Jerry%23x"
                             "&type=users"));
    EXPECT_EQ(PersonSearchAddress(0, QString()),
              QStringLiteral("http://www.facebook.com/search.php?init=dir&q=&type=users"));
    EXPECT_EQ(PersonSearchAddress(1, QStringLiteral("100%s")),
              QStringLiteral("https://twitter.com/search?q=100%25s"));
    EXPECT_TRUE(PersonSearchAddress(-1, QStringLiteral("x")).isEmpty());
}

} // namespace
