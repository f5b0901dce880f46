/*
 * Shows the report of a finished vCard import as read-only text and saves it on request. The text
 * box holds the dialog's only copy, so Text() and the saved file are both taken from it.
 */
#include "dialogs/ImportReportDialog.h"

#include "core/Error.h"
#include "core/SaveFile.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

ImportReportDialog::ImportReportDialog(const Platform& platform,
                                       const Interchange::ImportReport& report, QWidget* parent)
    : QDialog(parent), platform_(platform)
{
    setWindowTitle(QStringLiteral("Import vCard"));
    resize(560, 380);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtReport"));
    text_->setReadOnly(true);
    // Long lines scroll sideways, so one line of the report stays one line on screen.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(report.Text());
    text_->setGeometry(10, 10, 540, 320);
    auto* save = new QPushButton(QStringLiteral("Save Report..."), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setGeometry(10, 340, 120, 28);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setGeometry(450, 340, 100, 28);
    close->setDefault(true);
    // An error raised while saving is handled by Guarded, and the report stays open for another
    // try.
    connect(save, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { btnSaveClick(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString ImportReportDialog::Text() const
{
    return text_->toPlainText();
}

void ImportReportDialog::btnSaveClick()
{
    const auto choice = platform_.dialogs->SaveFile(
        {QStringLiteral("Save Report"), QStringLiteral("Text File (*.txt)|*.txt"),
         QStringLiteral("txt"), QStringLiteral("import-report.txt")});
    // No choice means the user cancelled, so nothing is written.
    if (!choice)
        return;
    // Written as UTF-8, so names in any script survive.
    SaveWholeFile(choice->fileName, Text().toUtf8());
}
