/*
 * Sets the application-wide name, style and font, and chooses the data folder from the program's
 * location and whether that folder is writable.
 */
#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStandardPaths>
#include <QStyleFactory>

void ConfigureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Rolvik"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

QString DataFolderFor(const QString& programDir)
{
    const QFileInfo dir(programDir);
    // The canonical path resolves symbolic links, so a link into /usr/ counts as a system folder.
    // It is empty for a missing path, hence the absolute one.
    const QString path =
        dir.canonicalFilePath().isEmpty() ? dir.absoluteFilePath() : dir.canonicalFilePath();
    const bool systemFolder = path.startsWith(QLatin1String("/usr/")) ||
                              path == QLatin1String("/bin") || path == QLatin1String("/sbin") ||
                              path.startsWith(QLatin1String("/opt/"));
    if (!systemFolder && dir.isWritable())
        return QDir(path).absolutePath() + QLatin1Char('/');
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
}
