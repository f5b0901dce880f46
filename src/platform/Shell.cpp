#include "platform/Shell.h"

#include "core/Error.h"

#include <QRegularExpression>

namespace
{

// What an address cannot hold as it stands (a blank, quotes, angle brackets, braces, a
// backslash, control characters) as percent-encoded UTF-8, so that "John Smith" opens as
// "John%20Smith" instead of being refused. Letters beyond ASCII stay: QUrl encodes them.
QString EncodeUnsafe(const QString& text)
{
    static const QString unsafe = QStringLiteral(" \"<>\\^`{|}");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || unsafe.contains(c))
            out += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding());
        else
            out += c;
    }
    return out;
}

} // namespace

std::optional<QUrl> AddressToOpen(const QString& address)
{
    const QString text = EncodeUnsafe(address.trimmed());
    if (text.isEmpty())
        return std::nullopt;
    // A host name of dotted labels, an optional port, then a path, query or fragment.
    static const QRegularExpression bareHost(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*"
                       "[A-Za-z0-9])?)*\\.[A-Za-z]{2,}(?::[0-9]{1,5})?(?:[/?#].*)?$"));
    if (bareHost.match(text).hasMatch()) {
        const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
        return url.isValid() ? std::optional(url) : std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url;
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

QUrl CheckedAddress(const QString& address)
{
    const auto url = AddressToOpen(address);
    if (!url)
        throw RolvikError(QStringLiteral("\"%1\" cannot be opened: only web addresses and e-mail "
                                         "addresses are.")
                              .arg(address));
    return *url;
}

QString NothingOpens(const QUrl& address)
{
    const bool mail = address.scheme() == QLatin1String("mailto");
    return QStringLiteral("Nothing opened %1: the desktop has no %2 set to open it with.")
        .arg(address.toString(),
             mail ? QStringLiteral("mail program") : QStringLiteral("web browser"));
}
