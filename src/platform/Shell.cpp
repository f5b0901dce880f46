#include "platform/Shell.h"

#include <QRegularExpression>

std::optional<QUrl> AddressToOpen(const QString& address)
{
    const QString text = address.trimmed();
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
