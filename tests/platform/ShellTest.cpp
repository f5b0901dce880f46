#include "platform/Shell.h"

#include "core/Error.h"

#include <gtest/gtest.h>

namespace
{

// Addresses from contact data reach the desktop only as web or mail addresses.
TEST(Shell, OnlyWebAndMailAddressesAreOpened)
{
    const struct {
        const char* address;
        const char* opened; // nullptr: not opened
    } cases[] = {
        {"http://example.com/a?b=c", "http://example.com/a?b=c"},
        {"https://www.example.org", "https://www.example.org"},
        {"HTTPS://EXAMPLE.ORG/x", "https://example.org/x"},
        {"mailto:ann@example.org", "mailto:ann@example.org"},
        {"www.example.com", "http://www.example.com"},
        {"example.co.uk/path?q=1#top", "http://example.co.uk/path?q=1#top"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"C:\\Windows\\evil.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com", nullptr},
        {"smb://host/share", nullptr},
        {"http://", nullptr},
        {"mailto:", nullptr},
        {"", nullptr},
        {"evil.exe", "http://evil.exe"}, // opened as a web address, never run
        {"../x", nullptr},
        // What an address cannot hold as it stands is encoded, not refused.
        {"http://www.facebook.com/John Smith", "http://www.facebook.com/John%20Smith"},
        {" www.example.com/my page ", "http://www.example.com/my%20page"},
        {"mailto:john smith@example.org", "mailto:john%20smith@example.org"},
        {"http://example.com/\"x\"<y>", "http://example.com/%22x%22%3Cy%3E"},
        {"file:///etc/pass wd", nullptr},
    };
    for (const auto& c : cases) {
        const auto url = AddressToOpen(QString::fromUtf8(c.address));
        if (!c.opened) {
            EXPECT_FALSE(url.has_value()) << c.address << " -> " << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url.has_value()) << c.address;
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened)) << c.address;
        }
    }
}

// A refused address is said to be refused, naming it, instead of nothing happening.
TEST(Shell, ARefusedAddressIsAnErrorNamingIt)
{
    try {
        CheckedAddress(QStringLiteral("skype:ann.lee"));
        ADD_FAILURE() << "opened";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"skype:ann.lee\" cannot be opened")))
            << e.what();
    }
    EXPECT_EQ(CheckedAddress(QStringLiteral("example.com")).toString(),
              QStringLiteral("http://example.com"));
}

} // namespace
