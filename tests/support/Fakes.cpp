/*
 * Plays the user, the registry and the network for tests, without touching the real ones. Each
 * dialog call is first recorded in shown; a question then takes the front answer of its own queue,
 * so answers must be queued in the order the questions come. With an empty queue the question goes
 * to onUnscripted and gets the answer that declines. The registry and network fakes report failure
 * by throwing RolvikError.
 */
#include "support/Fakes.h"

#include "core/Error.h"

#include <QFile>

#include <cstdio>

namespace
{

void PrintUnscripted(const std::string& what)
{
    std::fprintf(stderr, "unscripted %s\n", what.c_str());
}

} // namespace

// One static pointer serves all FakeDialogs objects, so replacing it changes the handling for each
// of them.
void (*FakeDialogs::onUnscripted)(const std::string& what) = PrintUnscripted;

QStringList FakeDialogs::Errors() const
{
    QStringList out;
    for (const Shown& s : shown)
        if (s.kind == QLatin1String("error"))
            out << s.text;
    return out;
}

QStringList FakeDialogs::Kinds() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.kind;
    return out;
}

void FakeDialogs::Message(const QString& text)
{
    shown.push_back({QStringLiteral("message"), {}, text, {}});
}

void FakeDialogs::Information(const QString& caption, const QString& text)
{
    shown.push_back({QStringLiteral("information"), caption, text, {}});
}

void FakeDialogs::Error(const QString& text)
{
    shown.push_back({QStringLiteral("error"), {}, text, {}});
}

bool FakeDialogs::ConfirmYesNo(const QString& text)
{
    shown.push_back({QStringLiteral("confirm"), {}, text, {}});
    if (confirms.empty()) {
        onUnscripted("confirmation: " + text.toStdString());
        return false;
    }
    // The answer is copied before pop_front, which destroys the element that front() refers to.
    const bool answer = confirms.front();
    confirms.pop_front();
    return answer;
}

Dialogs::Unsaved FakeDialogs::AskUnsaved(const QString& text)
{
    shown.push_back({QStringLiteral("unsaved"), {}, text, {}});
    if (unsaved.empty()) {
        onUnscripted("not saved: " + text.toStdString());
        return Unsaved::Cancel;
    }
    const Unsaved answer = unsaved.front();
    unsaved.pop_front();
    return answer;
}

QString FakeDialogs::InputBox(const QString& caption, const QString& prompt,
                              const QString& defaultText)
{
    shown.push_back({QStringLiteral("input"), caption, prompt, defaultText});
    if (inputs.empty()) {
        onUnscripted("input box: " + caption.toStdString());
        return defaultText;
    }
    const auto answer = inputs.front();
    inputs.pop_front();
    // A scripted Cancel (nullopt) gives back defaultText, so the caller cannot tell it from a user
    // who accepted the default.
    return answer ? *answer : defaultText;
}

std::optional<QString> FakeDialogs::OpenFile(const FileDialog& dialog)
{
    // For file dialogs the text field of the record holds the filter, and proposed holds the file
    // name.
    shown.push_back({QStringLiteral("open"), dialog.title, dialog.filter, dialog.fileName});
    if (opens.empty()) {
        onUnscripted("open dialog: " + dialog.title.toStdString());
        return std::nullopt;
    }
    const auto answer = opens.front();
    opens.pop_front();
    return answer;
}

QStringList FakeDialogs::OpenFiles(const FileDialog& dialog)
{
    // OpenFile records the dialog and reports a missing answer itself, so nothing is recorded
    // before this branch; otherwise one dialog would appear twice in shown.
    if (openMany.empty()) {
        const std::optional<QString> one = OpenFile(dialog);
        return one ? QStringList{*one} : QStringList();
    }
    shown.push_back({QStringLiteral("open"), dialog.title, dialog.filter, dialog.fileName});
    const QStringList answer = openMany.front();
    openMany.pop_front();
    return answer;
}

std::optional<Dialogs::SaveChoice> FakeDialogs::SaveFile(const FileDialog& dialog)
{
    shown.push_back({QStringLiteral("save"), dialog.title, dialog.filter, dialog.fileName});
    if (saves.empty()) {
        onUnscripted("save dialog: " + dialog.title.toStdString());
        return std::nullopt;
    }
    const auto answer = saves.front();
    saves.pop_front();
    return answer;
}

QString FakeRegistry::ReadString(const QString& key, const QString& name) const
{
    return values.value(Id(key, name));
}

void FakeRegistry::WriteString(const QString& key, const QString& name, const QString& value)
{
    // Throwing before the insert leaves the old value in place, as a refused write must.
    if (failWrites)
        throw RolvikError(QStringLiteral("Failed to set data for '%1'").arg(name));
    values.insert(Id(key, name), value);
}

void FakeNetwork::DownloadToFile(const QString& url, const QString& path)
{
    // Noted before the lookup, so failed attempts are listed as well.
    requested << url;
    // The test is for presence, not content: an address with an empty answer succeeds and leaves
    // an empty file, while an unknown one throws before the target file is opened or truncated.
    if (!answers.contains(url))
        throw RolvikError(QStringLiteral("Cannot download \"%1\": host not found.").arg(url));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RolvikError(QStringLiteral("Cannot write \"%1\".").arg(path));
    file.write(answers.value(url));
}

HttpReply FakeHttp::Send(const HttpRequest& request)
{
    throw RolvikError(
        QStringLiteral("The server %1 cannot be reached: host not found.").arg(request.url));
}
