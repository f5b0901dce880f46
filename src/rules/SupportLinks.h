#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Where the support pages lead: the maker's pages, outside services and the donation
// identifiers. The program fills it from its build settings; tests hand in their own.
struct SupportAddresses {
    QString home;          // maker's home page
    QString support;       // maker's support page
    QString socialPage;    // maker's page on the social site
    QString forum;         // maker's forum
    QString shareBase;     // the social site's "sharer.php" page
    QString statusBase;    // the microblog site's "home" page
    QString shortLink;     // short link to the download page
    QString directoryBase; // the software directory site
    QString walletSignUp;  // a wallet provider's sign-up page
    QString bitcoin, litecoin, dogecoin;
    QString coinPaymentsBase, coinPaymentsMerchant, coinPaymentsSignUp;
    QString payeerDonate; // "%1" stands for the amount in dollars
    QString payeerSignUp;
    QString skrillBase, skrillAccount, skrillSignUp;
    QString mobileCredit;
};

// Where the donation prompt's "show at start" value lives; the value is named by ProductKey.
inline const QString kRegSupportKey = QStringLiteral("Software\\Tandrel\\Support");
// Whether the donation prompt shows at start, by that value: "1", empty or missing show it;
// anything else keeps it away.
bool DonationPromptWanted(const QString& storedValue);

// The product number as the two-character name of its registry value ("11", 5 gives "05").
QString ProductKey(int productNumber);

// The share pages of the social and microblog sites, pointing at the download page.
QString ShareAddress(const SupportAddresses& a);
QString StatusAddress(const SupportAddresses& a);
// The software directory's search for the maker.
QString DirectoryAddress(const SupportAddresses& a);
// Payment pages for an amount as the user typed it: the sign and digits go in as they stand,
// anything else (only pasting can put it there) is percent-encoded.
QString CoinPaymentsAddress(const SupportAddresses& a, const QString& amountText);
QString SkrillAddress(const SupportAddresses& a, const QString& amountText);
QString PayeerAddress(const SupportAddresses& a, int dollars);

// The rows of a tab-separated list file: 8-bit text, or UTF-16 with a byte-order mark; lines
// end in CR LF or LF; a "|" inside a field is a line break.
QList<QStringList> ReadGridText(const QByteArray& file);
// The same files written: 8-bit with CR LF, and UTF-16 little-endian with a byte-order mark.
QByteArray EightBitGridText(const QStringList& lines);
QByteArray Utf16GridText(const QStringList& lines);

// The maker's programs, seven tab-separated fields a line: name, version, description, rating,
// download address, icon number, share address (may be empty or missing).
QStringList BuiltInPrograms();
// The people who helped, six fields a line: name, website, Facebook, Twitter, Google Plus,
// contribution; "-" where there is nothing.
QStringList BuiltInContributors();
// What the More Software grid shows: the last row named exactly productName removed, the rest
// by version text, highest first (rows of equal versions keep their order).
QList<QStringList> ProgramRows(QList<QStringList> rows, const QString& productName);
