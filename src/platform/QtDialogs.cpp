/*
 * Shows the program's messages, questions and file choices in modal Qt boxes over the active
 * window, and hands links and folders to the desktop. Each box blocks its caller until the user
 * answers. Cancelling a file dialog yields nullopt, while cancelling the text input yields its
 * default text.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace
{

// Null while none of the program's windows is active; a box then opens without a parent.
QWidget* Owner()
{
    return QApplication::activeWindow();
}

QString Title()
{
    return QApplication::applicationDisplayName();
}

} // namespace

// Takes description and pattern in pairs: "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)", since
// Qt separates patterns by blanks. A last part without a partner is dropped.
QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // A description that already has a bracket is kept as it is, so its own brackets supply
        // the patterns.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

void QtDialogs::Message(const QString& text)
{
    QMessageBox::information(Owner(), Title(), StripAccelerators(text));
}

void QtDialogs::Information(const QString& caption, const QString& text)
{
    QMessageBox::information(Owner(), StripAccelerators(caption), StripAccelerators(text));
}

void QtDialogs::Error(const QString& text)
{
    QMessageBox::critical(Owner(), Title(), text);
}

bool QtDialogs::ConfirmYesNo(const QString& text)
{
    // No is the default button, so a hasty Enter declines.
    return QMessageBox::question(Owner(), QStringLiteral("Confirm"), StripAccelerators(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::InputBox(const QString& caption, const QString& prompt,
                            const QString& defaultText)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(Owner(), StripAccelerators(caption), StripAccelerators(prompt),
                              QLineEdit::Normal, defaultText, &ok);
    // The flag tells an accepted empty answer, which is returned empty, from a cancelled box.
    return ok ? answer : defaultText;
}

std::optional<QString> QtDialogs::OpenFile(const FileDialog& dialog)
{
    const QString name = QFileDialog::getOpenFileName(Owner(), dialog.title, dialog.fileName,
                                                      QtFileFilter(dialog.filter));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<Dialogs::SaveChoice> QtDialogs::SaveFile(const FileDialog& dialog)
{
    QFileDialog box(Owner(), dialog.title, dialog.fileName, QtFileFilter(dialog.filter));
    box.setAcceptMode(QFileDialog::AcceptSave);
    QString ext = dialog.defaultExt;
    // Qt wants the bare suffix: "*.csv" and ".csv" both become "csv".
    ext.remove(QStringLiteral("*.")).remove(QLatin1Char('.'));
    box.setDefaultSuffix(ext);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen type is counted from 1, in the order of the filter's pairs; 0 means the selected
    // filter is not in the list.
    const QStringList filters = box.nameFilters();
    return SaveChoice{box.selectedFiles().first(),
                      int(filters.indexOf(box.selectedNameFilter())) + 1};
}

void QtShell::OpenUrl(const QString& address)
{
    // Addresses come from contact data: only web and mail addresses reach the desktop.
    if (const auto url = AddressToOpen(address))
        QDesktopServices::openUrl(*url);
}

void QtShell::OpenFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
