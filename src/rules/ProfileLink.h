#pragma once

#include <QByteArray>
#include <QString>

// The social sites the record links to, by their public web domains.
enum class SocialSite { Facebook, Twitter, Instagram };

QString SiteDomain(SocialSite site);
inline const QString kFacebookWebHost = QStringLiteral("www.facebook.com");

// The address to open for a stored profile value: the value itself when it holds the site's
// domain (the user stored a whole address), else "http://<domain>/<value>", with every "@"
// removed from a Twitter name.
QString ProfileLink(SocialSite site, const QString& value);
// The same on UTF-8, as bytes: only ASCII takes part in the rule.
QByteArray ProfileLinkUtf8(SocialSite site, QByteArrayView value);

// The people search of "Search this Person": site 0 Facebook, 1 Twitter (anything else gives
// an empty address). Spaces in the term become "+"; every other character that is not plain
// is percent-encoded, so a name holding "&" or "#" cannot cut or add query keys.
QString PersonSearchAddress(int site, const QString& term);

// The mail link of an E-Mail value: "mailto:" and the address alone. Whatever would make the
// link say more than one address ("?" and "&" start header fields such as attach= or bcc=,
// "," adds recipients, "#" and "%" change the link's meaning) is percent-encoded, as are blanks
// and letters beyond ASCII, so the mail program sees the value as one address.
QString MailToAddress(const QString& mail);
