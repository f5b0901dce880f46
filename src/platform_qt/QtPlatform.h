#pragma once

// The real implementations of the desktop seams: dialogs, shell, clipboard and network.

#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Network.h"
#include "platform/Notifier.h"
#include "platform/Secrets.h"
#include "platform/Shell.h"

#include <memory>

class QNetworkAccessManager;

// The real boxes and dialogs, parented to the active window.
class QtDialogs : public Dialogs
{
  public:
    // title: the caption of message boxes, the program's title.
    explicit QtDialogs(const QString& title = QString());
    void Message(const QString& text) override;
    void Information(const QString& caption, const QString& text) override;
    void Error(const QString& text) override;
    bool ConfirmYesNo(const QString& text) override;
    Unsaved AskUnsaved(const QString& text) override;
    QString InputBox(const QString& caption, const QString& prompt,
                     const QString& defaultText) override;
    std::optional<QString> OpenFile(const FileDialog& dialog) override;
    QStringList OpenFiles(const FileDialog& dialog) override;
    std::optional<SaveChoice> SaveFile(const FileDialog& dialog) override;

  private:
    QString Title() const;
    QString title_;
};

class QtShell : public Shell
{
  public:
    void OpenUrl(const QString& address) override;
    void OpenFolder(const QString& path) override;
};

class QtClipboard : public Clipboard
{
  public:
    void SetText(const QString& text) override;
    void Beep() override;
};

// A message whose lines are "label<tabs>: value" as a two-column HTML table, the accelerator
// marks shown as a Windows box shows them.
QString TabbedLinesAsTable(const QString& text);

// A box's text with a break opportunity (a zero-width space) every 40 characters of a run
// without blanks, so that a long name wraps instead of stretching the box past the screen.
QString WrappableText(const QString& text);

// Turns "Description (*.ext)|*.ext|..." into Qt's ";;" list of "Description (*.ext)".
QString QtFileFilter(const QString& filter);

// Downloads with Qt Network: a plain GET with a deadline and a size cap of its own, so that a
// server that never answers or answers without end cannot hang or flood the program. While it
// waits, the window repaints but takes no input.
class QtNetwork : public Network
{
  public:
    explicit QtNetwork(int timeoutMs = 20000, qint64 maxBytes = 1024 * 1024);
    bool Connected() const override;
    void DownloadToFile(const QString& url, const QString& path) override;

  private:
    int timeoutMs_;
    qint64 maxBytes_;
};

// HTTP with Qt Network for CardDAV: one connection kept open for many requests, a deadline for
// each answer and a cap on its size. A certificate that does not verify fails the request with
// the server's name and the reason.
class QtHttp : public Http
{
  public:
    // timeoutMs: the longest silence, five times that for the answer to begin once the server
    // has taken the whole request (a busy server listing a large book is visibly working; Qt
    // tells that only of a request with a body, as every listing has);
    // wholeMs: the longest a whole request may take, however steadily it trickles (by default
    // ten silences).
    explicit QtHttp(int timeoutMs = 60000, qint64 maxBytes = 256LL * 1024 * 1024, int wholeMs = 0);
    ~QtHttp() override;
    HttpReply Send(const HttpRequest& request) override;

  private:
    int timeoutMs_;
    qint64 maxBytes_;
    int wholeMs_;
    int workingMs_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The desktop's keyring through QtKeychain, under the service "Rolvik".
class KeychainSecrets : public Secrets
{
  public:
    bool Available() override;
    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;
};

// Notifications through the freedesktop notification service on the session bus (or on the
// named connection, for tests on a private bus).
class FreedesktopNotifier : public Notifier
{
  public:
    explicit FreedesktopNotifier(QString connection = {});
    void Notify(const QString& summary, const QString& body,
                std::function<void(bool shown)> done) override;

  private:
    QString connection_;
};
