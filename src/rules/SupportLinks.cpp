/*
 * Builds the share, search and payment addresses from the bases and identifiers in
 * SupportAddresses, and converts tab-separated lists between bytes and rows. Text values are
 * percent-encoded as they are joined in, while the bases and the fixed query text go in unchanged.
 * ReadGridText turns file bytes into the rows that ProgramRows filters and sorts, and the two
 * writers give bytes it can read back. The functions share no state, so they can be called in any
 * order.
 */
#include "rules/SupportLinks.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace
{

QString Encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Characters to encode gather in `other` and are flushed before the next kept character and at the
// end, which preserves their order: "5€" gives "5%E2%82%AC".
QString AmountInAddress(const QString& text)
{
    QString out;
    QString other; // encoded as a run, so that a character of two halves stays whole
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
            c == QLatin1Char('-')) {
            out += Encoded(other) + c;
            other.clear();
        } else {
            other += c;
        }
    }
    return out + Encoded(other);
}

} // namespace

bool DonationPromptWanted(const QString& storedValue)
{
    return storedValue.isEmpty() || storedValue == QLatin1String("1");
}

QString ProductKey(int productNumber)
{
    // Two is a minimum width, so 123 stays "123".
    return QStringLiteral("%1").arg(productNumber, 2, 10, QLatin1Char('0'));
}

QString ShareAddress(const SupportAddresses& a)
{
    // The fixed text is already encoded; passing it through Encoded would turn "%20" into "%2520".
    return a.shareBase + QStringLiteral("?u=") + Encoded(a.shortLink) +
           QStringLiteral("&t=Download%20FREE%20Software");
}

QString StatusAddress(const SupportAddresses& a)
{
    return a.statusBase + QStringLiteral("?status=Download%20FREE%20Software%20at%20") +
           Encoded(a.shortLink);
}

QString DirectoryAddress(const SupportAddresses& a)
{
    return a.directoryBase + QStringLiteral("/browse/search/?p=1&q=Tandrel");
}

QString CoinPaymentsAddress(const SupportAddresses& a, const QString& amountText)
{
    return a.coinPaymentsBase + QStringLiteral("/index.php?cmd=_donate&reset=1&merchant=") +
           Encoded(a.coinPaymentsMerchant) +
           QStringLiteral("&item_name=Donation%20for%20%22Tandrel%20Software%22%20Development"
                          "&currency=USD&amountf=") +
           AmountInAddress(amountText) +
           QStringLiteral("&allow_amount=1&want_shipping=0&allow_extra=1");
}

QString SkrillAddress(const SupportAddresses& a, const QString& amountText)
{
    const QString account = Encoded(a.skrillAccount);
    return a.skrillBase + QStringLiteral("/app/payment.pl?pay_to_email=") + account +
           QStringLiteral("&status_url=") + account + QStringLiteral("&language=EN&amount=") +
           AmountInAddress(amountText) +
           QStringLiteral(
               "&currency=USD&detail1_description=Donation for Tandrel&detail1_text=Your%20donation"
               "%20are%20greatly%20appreciated%20%26%20It%20will%20Keep%20our%20Software%20"
               "Development%20going%2C%20Help%20Our%20Company%20to%20Grow%20%26%20Save%20it%20"
               "from%20Collapse%21");
}

QString PayeerAddress(const SupportAddresses& a, int dollars)
{
    // Works on a copy because replace changes the string in place.
    return QString(a.payeerDonate).replace(QStringLiteral("%1"), QString::number(dollars));
}

QList<QStringList> ReadGridText(const QByteArray& file)
{
    QString text;
    if (file.startsWith("\xFF\xFE")) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(file.mid(2));
    } else if (file.startsWith("\xFE\xFF")) {
        QStringDecoder decode(QStringDecoder::Utf16BE);
        text = decode(file.mid(2));
    } else {
        text = QString::fromLatin1(file);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops one empty piece at most: an empty file gives no rows, but "a\n\n" keeps a second row
    // with one empty field.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line break after the last line starts no row
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList fields = line.split(QLatin1Char('\t'));
        // Done after both splits, so a restored line break cannot cut a row in two.
        for (QString& field : fields)
            field.replace(QLatin1Char('|'), QLatin1Char('\n'));
        rows << fields;
    }
    return rows;
}

// Characters beyond Latin-1 are lost here. A line break inside a field must already be "|", as
// neither writer converts it.
QByteArray EightBitGridText(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

QByteArray Utf16GridText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QByteArray out("\xFF\xFE", 2);
    // Low byte first whatever the machine's byte order: U+20AC is written as AC 20.
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QList<QStringList> ProgramRows(QList<QStringList> rows, const QString& productName)
{
    // Runs before the sort, since "last" means the order passed in.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].value(0) == productName) {
            rows.removeAt(i);
            break;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        // Compares text, not numbers, so "9.0" comes before "10.0"; value(1) gives a row without a
        // version an empty text, which sorts last.
        return a.value(1) > b.value(1);
    });
    return rows;
}
