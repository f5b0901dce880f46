/*
 * Runs event handlers so that their exceptions end as error boxes, and prepares texts for display.
 * Guarded shows the handler's error first, then the warnings the file system has gathered. The
 * text functions convert between plain and accelerator form, or word what is said after a save.
 */
#include "platform/Platform.h"

#include <QFileInfo>

#include "core/Error.h"
#include "core/FileSystem.h"
#include "platform/Dialogs.h"

#include <exception>

void Guarded(Dialogs& dialogs, const std::function<void()>& handler) noexcept
{
    // The function is noexcept: without this outer try, an exception from an error box would end
    // the program.
    try {
        try {
            handler();
        } catch (const RolvikError& e) {
            dialogs.Error(e.message());
        } catch (const std::bad_alloc&) {
            // Must stand before std::exception, its base class, which would otherwise catch it.
            dialogs.Error(QStringLiteral("Out of memory."));
        } catch (const std::exception& e) {
            dialogs.Error(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            dialogs.Error(QStringLiteral("An unexpected error occurred."));
        }
        // Changes that were made but may not last: told after the handler finished its work.
        for (const QString& warning : FileSystem::TakeWarnings())
            dialogs.Error(warning);
    } catch (...) {
        // The error box itself failed; there is nothing left to tell the user with.
    }
}

QString StripAccelerators(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // "A && &B" gives "A & B"; a single "&" at the end is dropped.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QString EscapeAmpersands(const QString& text)
{
    // StripAccelerators undoes this: "A&B" becomes "A&&B" and then "A&B" again.
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TellLeftOut(Dialogs& dialogs, const QString& caption, bool v3, const QStringList& leftOut)
{
    if (leftOut.isEmpty())
        return;
    dialogs.Information(
        caption,
        QStringLiteral("vCard %1 has no room for these properties of the cards, so the file does "
                       "not hold them (the records keep them):\n\n%2")
            .arg(v3 ? QStringLiteral("3.0") : QStringLiteral("4.0"),
                 leftOut.join(QLatin1Char('\n'))));
}

QString SavedMessage(qsizetype count, const QString& noun, const QString& path)
{
    // One call fills in all three strings, so a "%4" within the noun stays as it is. A count of 0
    // takes the "s" too.
    return QStringLiteral("Saved %1 %2%3 to %4")
        .arg(count)
        .arg(noun, count == 1 ? QString() : QStringLiteral("s"), QFileInfo(path).fileName());
}
