#pragma once

#include "core/Error.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Network.h"
#include "platform/Notifier.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/Secrets.h"
#include "platform/Shell.h"
#include "platform/SystemStatus.h"

#include <QMap>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers dialogs from a script, in order, and records everything that was shown.
// An unscripted question is reported through onUnscripted: the test programs make it fail the
// test, tools print it.
class FakeDialogs : public Dialogs
{
  public:
    struct Shown {
        QString kind; // "message", "information", "error", "confirm", "unsaved", "input", "open",
                      // "save"
        QString caption;
        QString text;
        QString proposed; // the name or folder a file dialog opened with, an input box's default
    };

    std::deque<std::optional<QString>> inputs; // nullopt: Cancel
    std::deque<bool> confirms;                 // true: Yes
    std::deque<Unsaved> unsaved;
    std::deque<std::optional<QString>> opens; // nullopt: Cancel
    std::deque<QStringList> openMany;         // several files (empty: Cancel); else, `opens`
    std::deque<std::optional<SaveChoice>> saves;
    std::vector<Shown> shown;
    static void (*onUnscripted)(const std::string& what);

    QStringList Errors() const;
    QStringList Kinds() const;
    bool ScriptUsedUp() const
    {
        return inputs.empty() && confirms.empty() && opens.empty() && saves.empty() &&
               unsaved.empty() && openMany.empty();
    }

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
};

class FakeShell : public Shell
{
  public:
    QStringList opened;
    bool browser = true; // false: a desktop with nothing set to open addresses
    // Refuses what the real shell refuses, with its message.
    void OpenUrl(const QString& address) override
    {
        const QUrl url = CheckedAddress(address);
        if (!browser)
            throw RolvikError(NothingOpens(url));
        opened << address;
    }
    void OpenFolder(const QString& path) override { opened << QStringLiteral("folder:") + path; }
};

// An in-memory registry; failWrites makes every write fail as a denied registry write does.
class FakeRegistry : public Registry
{
  public:
    QMap<QString, QString> values; // "key|name" -> value, key compared in lower case
    bool failWrites = false;

    static QString Id(const QString& key, const QString& name)
    {
        return key.toLower() + QLatin1Char('|') + name.toLower();
    }
    QString ReadString(const QString& key, const QString& name) const override;
    void WriteString(const QString& key, const QString& name, const QString& value) override;
};

// Readings set by the test.
class FakeSystemStatus : public SystemStatus
{
  public:
    int memory = 42;
    int battery = 255;
    std::uint32_t ticks = 0;
    int MemoryLoad() const override { return memory; }
    int BatteryCharge() const override { return battery; }
    std::uint32_t TickCount() const override { return ticks; }
};

// Answers downloads from a table of addresses; an address not in it fails as an unreachable
// server does.
class FakeNetwork : public Network
{
  public:
    bool connected = true;
    QMap<QString, QByteArray> answers;
    QStringList requested;
    bool Connected() const override { return connected; }
    void DownloadToFile(const QString& url, const QString& path) override;
};

// No server answers, unless the test hands the platform a real client for its own server.
class FakeHttp : public Http
{
  public:
    HttpReply Send(const HttpRequest& request) override;
};

// A keyring in memory; `available` false plays a desktop where none answers.
class FakeSecrets : public Secrets
{
  public:
    bool available = true;
    QMap<QString, QString> stored;
    bool Available() override { return available; }
    std::optional<QString> Read(const QString& key) override
    {
        if (!available || !stored.contains(key))
            return std::nullopt;
        return stored.value(key);
    }
    bool Write(const QString& key, const QString& secret) override
    {
        if (available)
            stored.insert(key, secret);
        return available;
    }
    void Remove(const QString& key) override { stored.remove(key); }
};

// Keeps each notification; `shown` false plays a desktop where no notification service answers.
class FakeNotifier : public Notifier
{
  public:
    struct Sent {
        QString summary, body;
    };
    bool shown = true;
    QList<Sent> sent;
    void Notify(const QString& summary, const QString& body,
                std::function<void(bool)> done) override
    {
        if (shown)
            sent.push_back({summary, body});
        done(shown);
    }
};

// Keeps what was copied; counts the beeps.
class FakeClipboard : public Clipboard
{
  public:
    QString text;
    int beeps = 0;
    void SetText(const QString& t) override { text = t; }
    void Beep() override { ++beeps; }
};

// The fakes together, ready to hand to the main window.
struct FakePlatform {
    FakeDialogs dialogs;
    FakeShell shell;
    FakeRegistry registry;
    FakeSystemStatus status;
    FakeNetwork network;
    FakeClipboard clipboard;
    FakeHttp fakeHttp;
    Http* http = &fakeHttp;
    FakeSecrets secrets;
    // None: no sync runs by itself.
    std::function<std::unique_ptr<Http>()> newHttp;
    FakeNotifier notifier;
    Platform Get()
    {
        return Platform{&dialogs,   &shell, &registry, &status, &network,
                        &clipboard, http,   &secrets,  newHttp, &notifier};
    }
};
