#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's boxes and file dialogs. Texts of message and confirmation boxes come in the
// program's accelerator form ("&&" for one "&"); error texts are shown as they stand.
class Dialogs
{
  public:
    struct FileDialog {
        QString title;
        QString filter;     // "Description (*.ext)|*.ext|..." pairs
        QString defaultExt; // "*.jpg" or "jpg"
        QString fileName;   // proposed name
    };
    struct SaveChoice {
        QString fileName;
        int filterIndex = 1; // 1-based, as the filter lists the types
    };

    virtual ~Dialogs() = default;
    virtual void Message(const QString& text) = 0;
    virtual void Information(const QString& caption, const QString& text) = 0;
    virtual void Error(const QString& text) = 0;
    virtual bool ConfirmYesNo(const QString& text) = 0;
    // Changes not saved: what to do with them before going on.
    enum class Unsaved { Save, Discard, Cancel };
    virtual Unsaved AskUnsaved(const QString& text) = 0;
    // Returns the default text when cancelled.
    virtual QString InputBox(const QString& caption, const QString& prompt,
                             const QString& defaultText) = 0;
    virtual std::optional<QString> OpenFile(const FileDialog& dialog) = 0;
    // Several files at once; empty when cancelled.
    virtual QStringList OpenFiles(const FileDialog& dialog) = 0;
    virtual std::optional<SaveChoice> SaveFile(const FileDialog& dialog) = 0;
};

// What a finished save says in the status bar: "Saved 12 records to list.html" (the file's
// name alone; "1 record").
QString SavedMessage(qsizetype count, const QString& noun, const QString& path);
// After a vCard export: what the version written could not hold, when there is any.
void TellLeftOut(Dialogs& dialogs, const QString& caption, bool v3, const QStringList& leftOut);

// What a message box shows for a text in accelerator form: single "&" marks dropped, "&&" as "&".
QString StripAccelerators(const QString& text);

// Data shown in a label or box has every "&" doubled, so that none becomes an accelerator.
QString EscapeAmpersands(const QString& text);
