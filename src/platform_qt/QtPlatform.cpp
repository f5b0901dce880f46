#include "platform_qt/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslError>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

#include "core/Error.h"
#include "core/SaveFile.h"
#include "platform/TitleWidth.h"

namespace
{

QWidget* Owner()
{
    return QApplication::activeWindow();
}

} // namespace

QtDialogs::QtDialogs(const QString& title) : title_(title) {}

QString QtDialogs::Title() const
{
    return title_.isEmpty() ? QApplication::applicationName() : title_;
}

QString WrappableText(const QString& text)
{
    constexpr int kRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / kRun);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        // Never between the two halves of one character.
        if (++run >= kRun && !c.isHighSurrogate() && i + 1 < text.size() &&
            !text[i + 1].isSpace()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // Qt takes the patterns from the last brackets; a description that shows other
        // patterns than the real ones (friendlier to read) gets the real ones after it.
        if (!description.endsWith(QStringLiteral("(") + pattern + QLatin1Char(')')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

namespace
{

// The program's texts end lines with CR, as Windows boxes take them; long names may wrap.
QString BoxText(const QString& text)
{
    QString out = WrappableText(text);
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

namespace
{

// One line of a text in accelerator form as HTML: "&&" shows "&", a single "&" underlines the
// next character, as a Windows message box shows it.
QString AcceleratorHtml(const QString& line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('&') && i + 1 < line.size()) {
            ++i;
            if (line[i] == QLatin1Char('&'))
                out += QStringLiteral("&amp;");
            else
                out += QStringLiteral("<u>") + QString(line[i]).toHtmlEscaped() +
                       QStringLiteral("</u>");
            continue;
        }
        out += QString(line[i]).toHtmlEscaped();
    }
    return out;
}

} // namespace

// A text whose lines are "label<tabs>: value" (the record preview) lines its colons up with
// tab stops fitted to the Windows font; here the lines become the rows of a two-column table,
// so the colons line up in any font.
QString TabbedLinesAsTable(const QString& text)
{
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    for (const QString& line : BoxText(text).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        qsizetype value = tab;
        while (value >= 0 && value < line.size() && line[value] == QLatin1Char('\t'))
            ++value;
        html += QStringLiteral("<tr><td style=\"white-space:pre\">") +
                AcceleratorHtml(tab < 0 ? line : line.left(tab)) +
                QStringLiteral("</td><td style=\"white-space:pre\">") +
                (tab < 0 ? QString() : AcceleratorHtml(line.mid(value))) +
                QStringLiteral("</td></tr>");
    }
    return html + QStringLiteral("</table>");
}

void QtDialogs::Message(const QString& text)
{
    if (text.contains(QLatin1Char('\t'))) {
        QMessageBox box(QMessageBox::NoIcon, Title(), TabbedLinesAsTable(text), QMessageBox::Ok,
                        Owner());
        box.setTextFormat(Qt::RichText);
        box.exec();
        return;
    }
    QMessageBox::information(Owner(), Title(), BoxText(StripAccelerators(text)));
}

void QtDialogs::Information(const QString& caption, const QString& text)
{
    QMessageBox::information(Owner(), StripAccelerators(caption), BoxText(StripAccelerators(text)));
}

void QtDialogs::Error(const QString& text)
{
    QMessageBox::critical(Owner(), Title(), BoxText(text));
}

bool QtDialogs::ConfirmYesNo(const QString& text)
{
    return QMessageBox::question(
               Owner(), QStringLiteral("Confirm"), BoxText(StripAccelerators(text)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Dialogs::Unsaved QtDialogs::AskUnsaved(const QString& text)
{
    switch (QMessageBox::warning(
        Owner(), QStringLiteral("Not Saved"), BoxText(StripAccelerators(text)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
    case QMessageBox::Save:
        return Unsaved::Save;
    case QMessageBox::Discard:
        return Unsaved::Discard;
    default:
        return Unsaved::Cancel;
    }
}

QString QtDialogs::InputBox(const QString& caption, const QString& prompt,
                            const QString& defaultText)
{
    QInputDialog box(Owner());
    box.setWindowTitle(StripAccelerators(caption));
    box.setLabelText(BoxText(StripAccelerators(prompt)));
    box.setTextValue(defaultText);
    // Its layout sizes the box to its contents: the text input is what makes it wider.
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setMinimumWidth(WidthForTitle(box) -
                              2 * box.style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    return box.exec() == QDialog::Accepted ? box.textValue() : defaultText;
}

namespace
{

QStringList AskOpen(QWidget* owner, const Dialogs::FileDialog& dialog, QFileDialog::FileMode mode)
{
    QFileDialog box(owner, dialog.title, dialog.fileName, QtFileFilter(dialog.filter));
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(mode);
    // Shows each type by its description alone: the real patterns may be hard to read.
    box.setOption(QFileDialog::HideNameFilterDetails);
    // Large enough to show the name, size, type and date columns without resizing.
    box.resize(860, 520);
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.selectedFiles();
}

} // namespace

std::optional<QString> QtDialogs::OpenFile(const FileDialog& dialog)
{
    const QStringList chosen = AskOpen(Owner(), dialog, QFileDialog::ExistingFile);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

QStringList QtDialogs::OpenFiles(const FileDialog& dialog)
{
    return AskOpen(Owner(), dialog, QFileDialog::ExistingFiles);
}

std::optional<Dialogs::SaveChoice> QtDialogs::SaveFile(const FileDialog& dialog)
{
    QFileDialog box(Owner(), dialog.title, dialog.fileName, QtFileFilter(dialog.filter));
    box.setAcceptMode(QFileDialog::AcceptSave);
    QString ext = dialog.defaultExt;
    ext.remove(QStringLiteral("*.")).remove(QLatin1Char('.'));
    box.setDefaultSuffix(ext);
    // A name typed without a suffix gets that of the type chosen, not always the first type's.
    QObject::connect(&box, &QFileDialog::filterSelected, &box, [&box](const QString& filter) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*]+)"));
        const QRegularExpressionMatch match = pattern.match(filter);
        if (match.hasMatch())
            box.setDefaultSuffix(match.captured(1));
    });
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    const QStringList filters = box.nameFilters();
    return SaveChoice{box.selectedFiles().first(),
                      int(filters.indexOf(box.selectedNameFilter())) + 1};
}

void QtShell::OpenUrl(const QString& address)
{
    // Addresses come from contact data: only web and mail addresses reach the desktop.
    const QUrl url = CheckedAddress(address);
    if (!QDesktopServices::openUrl(url))
        throw RolvikError(NothingOpens(url));
}

void QtClipboard::SetText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtClipboard::Beep()
{
    QApplication::beep();
}

void QtShell::OpenFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace
{

struct Limits {
    int silenceMs; // the longest wait for a sign of life
    // The longest wait for the answer to begin once the server has taken the whole request:
    // a server that is busy with it (a whole book to list) is given longer than one that
    // cannot even be reached.
    int workingMs;
    int wholeMs; // the longest a whole request may take, however steadily it trickles
    qint64 maxBytes;
    QString tooLarge; // what is said when the answer grows past maxBytes
};

// Waits for the reply to finish, gathering its body, within the limits, or until `cancelled`
// (asked five times a second) says so; `stopped` then says why it was stopped (it stays empty
// when the reply finished by itself, unless a handler of the caller's stopped it).
void Await(QNetworkReply* reply, QByteArray& body, const Limits& limits,
           const std::function<bool()>& cancelled, QString& stopped)
{
    QEventLoop loop;
    const auto stop = [&](const QString& why) {
        stopped = why;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // A length said ahead is room taken once, instead of a body copied as it doubles.
        if (body.isEmpty()) {
            bool known = false;
            const qint64 length =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && length > 0 && length <= limits.maxBytes)
                body.reserve(length);
        }
        body += reply->readAll();
        if (body.size() > limits.maxBytes)
            stop(limits.tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer silence, whole, cancel;
    silence.setSingleShot(true);
    whole.setSingleShot(true);
    // The silence counts from the last sign of life: a large answer that keeps coming is fine,
    // up to the whole request's limit.
    bool sent = false, answering = false;
    QObject::connect(reply, &QNetworkReply::requestSent, &silence, [&] {
        sent = true;
        if (!answering)
            silence.start(std::max(limits.workingMs, limits.silenceMs));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &silence, [&] {
        answering = true;
        silence.start(limits.silenceMs);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, [&] {
        if (!sent)
            silence.start(limits.silenceMs);
    });
    QObject::connect(&silence, &QTimer::timeout, reply, [&] {
        stop(QStringLiteral("no answer within %1 seconds").arg(silence.interval() / 1000.0));
    });
    QObject::connect(&whole, &QTimer::timeout, reply, [&] {
        stop(QStringLiteral("no whole answer within %1 seconds").arg(limits.wholeMs / 1000.0));
    });
    if (cancelled) {
        QObject::connect(&cancel, &QTimer::timeout, reply, [&] {
            if (cancelled())
                stop(QStringLiteral("cancelled"));
        });
        cancel.start(200);
    }
    silence.start(limits.silenceMs);
    whole.start(limits.wholeMs);
    // With a way to cancel, the Cancel button must be clickable meanwhile (the window behind it
    // is blocked by the progress it shows).
    if (!reply->isFinished())
        loop.exec(cancelled ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QtNetwork::QtNetwork(int timeoutMs, qint64 maxBytes) : timeoutMs_(timeoutMs), maxBytes_(maxBytes) {}

bool QtNetwork::Connected() const
{
    // Where no backend can tell, assume a connection and let the download decide.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void QtNetwork::DownloadToFile(const QString& url, const QString& path)
{
    const auto fail = [&url](const QString& why) {
        throw RolvikError(QStringLiteral("Cannot download \"%1\": %2.").arg(url, why));
    };
    // The same requests, deadlines and size cap as every other call to a server.
    QtHttp http(timeoutMs_, maxBytes_, 10 * timeoutMs_);
    QString at = url;
    for (int hop = 0;; ++hop) {
        HttpReply reply;
        try {
            reply = http.Send({"GET", at, {}, {}});
        } catch (const RolvikError& e) {
            fail(e.message());
        }
        const bool redirect = reply.status == 301 || reply.status == 302 || reply.status == 303 ||
                              reply.status == 307 || reply.status == 308;
        if (redirect) {
            // A redirect may change the host or the path, never the scheme.
            const QUrl to = QUrl(at).resolved(QUrl(QString::fromUtf8(reply.Header("location"))));
            if (to.scheme().compare(QUrl(url).scheme(), Qt::CaseInsensitive) != 0)
                fail(
                    QStringLiteral("the server redirects to another scheme (%1)").arg(to.scheme()));
            if (hop == 5)
                fail(QStringLiteral("the server redirects again and again"));
            at = to.toString();
            continue;
        }
        if (reply.status >= 400 || reply.status == 0)
            fail(QStringLiteral("the server answers %1").arg(reply.status));
        SaveWholeFile(path, reply.body);
        return;
    }
}

QtHttp::QtHttp(int timeoutMs, qint64 maxBytes, int wholeMs)
    : timeoutMs_(timeoutMs), maxBytes_(maxBytes),
      wholeMs_(wholeMs > 0 ? wholeMs : int(std::min<qint64>(qint64(timeoutMs) * 10, INT_MAX))),
      workingMs_(int(std::min<qint64>(qint64(timeoutMs) * 5, wholeMs_))),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttp::~QtHttp() = default;

HttpReply QtHttp::Send(const HttpRequest& request)
{
    const QUrl address(request.url);
    const QString server = address.host().isEmpty() ? request.url : address.host();
    QNetworkRequest out(address);
    for (const auto& [name, value] : request.headers) {
        // A line break in a value would end the header and start one of someone else's.
        const auto control = [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        };
        if (std::any_of(name.cbegin(), name.cend(), control) ||
            std::any_of(value.cbegin(), value.cend(), control))
            throw RolvikError(QStringLiteral("Nothing was sent to %1: the header \"%2\" holds a "
                                             "control character.")
                                  .arg(server, QString::fromLatin1(name)));
        out.setRawHeader(name, value);
    }
    // Qt would otherwise send a cached answer's validators or take a cookie's session.
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = manager_->sendCustomRequest(out, request.method, request.body);
    HttpReply answer;
    QString stopped;
    const QString tooLarge =
        maxBytes_ % (1 << 20) == 0
            ? QStringLiteral("its answer is larger than %1 MB").arg(maxBytes_ >> 20)
            : QStringLiteral("its answer is larger than %1 bytes").arg(maxBytes_);
    QStringList certificate;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            certificate << e.errorString();
    });
    Await(reply, answer.body, {timeoutMs_, workingMs_, wholeMs_, maxBytes_, tooLarge},
          request.cancelled, stopped);
    if (stopped.isEmpty())
        answer.body += reply->readAll();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        answer.headers.emplace_back(name.toLower(), value);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    const auto fail = [&](const QString& why) {
        throw RolvikError(QStringLiteral("The server %1 cannot be reached: %2.").arg(server, why));
    };
    if (!certificate.isEmpty())
        throw RolvikError(QStringLiteral("The certificate of the server %1 does not verify, so "
                                         "nothing was sent to it: %2")
                              .arg(server, certificate.join(QStringLiteral(" "))));
    if (stopped == QLatin1String("cancelled"))
        throw RolvikError(QStringLiteral("The request to %1 was cancelled.").arg(server));
    if (!stopped.isEmpty())
        fail(stopped);
    // An HTTP error status is an answer for the caller to read; only no answer at all fails.
    if (answer.status == 0 && error != QNetworkReply::NoError)
        fail(errorText);
    if (answer.body.size() > maxBytes_)
        fail(tooLarge);
    return answer;
}
