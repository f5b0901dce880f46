/*
 * Compares dotted version texts as numbers and gives the temporary folder's path one fixed ending.
 * Triple reduces a text to three numbers, and std::array's own ordering then decides from the
 * first part on.
 */
#include "rules/Version.h"

#include <QDir>
#include <QStringList>

#include <array>

namespace
{

std::array<qint64, 3> Triple(const QString& version)
{
    // The added zeros ensure three parts, so the loop can index without a check: "2" becomes
    // "2.0.0".
    const QStringList parts = (version + QStringLiteral(".0.0")).split(QLatin1Char('.'));
    std::array<qint64, 3> triple{};
    for (size_t i = 0; i < 3; ++i) {
        const QString& part = parts[static_cast<qsizetype>(i)];
        // A whole number: digits after an optional sign, nothing else.
        bool whole = !part.isEmpty();
        for (qsizetype k = 0; k < part.size(); ++k) {
            const QChar c = part[k];
            const bool sign =
                k == 0 && part.size() > 1 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
            whole = whole && (sign || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
        }
        bool ok = false;
        // Digits too many for a qint64 leave ok false, and the part counts as 0.
        const qint64 value = whole ? part.toLongLong(&ok) : 0;
        triple[i] = ok ? value : 0;
    }
    return triple;
}

} // namespace

bool IsNewerVersion(const QString& current, const QString& latest)
{
    if (current.isEmpty() || latest.isEmpty())
        return false;
    // 1.10 is newer than 1.9, since {1, 10, 0} is greater than {1, 9, 0}.
    return Triple(latest) > Triple(current);
}

QString TempFolder()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
