#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStandardPaths>
#include <QStyleFactory>

namespace
{

// Qt's own font where no platform theme chose one.
bool ChosenByTheme(const QFont& font)
{
    return !(font.family() == QLatin1String("Sans Serif") && font.pointSize() == 9);
}

} // namespace

void ConfigureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Rolvik"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The pages are drawn for 8 points. A font a platform theme chose (qt6ct, the desktop's)
    // is the user's and stays: the window grows with it. Changing it would not last either:
    // qt6ct sets its font again once the program runs, under a window laid out for 8 points.
    QFont font = QApplication::font();
    if (!ChosenByTheme(font)) {
        font.setPointSize(8);
        QApplication::setFont(font);
    }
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
