/*
 * Links a group to an address book on a CardDAV server and starts its syncs. The order is find,
 * link, sync: finding fills found_ and books_, linking stores the chosen book, and syncing works
 * from the stored link rather than from the input boxes. The sync itself belongs to autoSync_,
 * whose signals lead back to Synced or NotSynced; they are heeded only while running_ is set and
 * the group matches. Passwords go to the keyring, or to a table shared by the whole process when
 * the keyring does not take them.
 */
#include "dialogs/SyncDialog.h"

#include "book/SyncLinks.h"
#include "core/Error.h"
#include "core/SaveFile.h"
#include "platform/Dialogs.h"
#include "platform/Secrets.h"
#include "sync/AutoSync.h"
#include "widgets/Named.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// The keyring's name for the password of a user on a server.
QString SecretKeyOf(const QString& user, const QString& server)
{
    // User "ann" on server "host" gives "carddav:ann@host". The server's text goes in exactly as
    // given, so another spelling of the same address is another key; code that saves and code that
    // reads must use the same trimmed text.
    return QStringLiteral("carddav:%1@%2").arg(user, server);
}

// Passwords for this run only, where no keyring answers.
QHash<QString, QString>& RunPasswords()
{
    // The static table outlives the dialog, so a password typed in one window is still found by
    // the next one and by KeptSyncPassword.
    static QHash<QString, QString> passwords;
    return passwords;
}

} // namespace

// Asks the keyring first and then the table for this run. An empty string means that no password
// is kept.
QString KeptSyncPassword(const Platform& platform, const SyncLinks::Link& link)
{
    const QString key = SecretKeyOf(link.user, link.server);
    if (platform.secrets)
        if (const auto kept = platform.secrets->Read(key))
            return *kept;
    return RunPasswords().value(key);
}

SyncDialog::SyncDialog(const DataPaths& paths, const Platform& platform, const QString& group,
                       Sync::AutoSync* autoSync, QWidget* parent)
    : QDialog(parent), paths_(paths), platform_(platform), group_(group), autoSync_(autoSync)
{
    setObjectName(QStringLiteral("frmSync"));
    setWindowTitle(QStringLiteral("Sync with a CardDAV Server"));
    resize(600, 520);
    auto* top = new QVBoxLayout(this);
    auto* caption = Named(new QLabel(this), "lblSyncGroup");
    caption->setText(QStringLiteral("Keeps the group \"%1\" and an address book on a CardDAV "
                                    "server (Nextcloud, Radicale, Baïkal, Fastmail...) in step.")
                         .arg(EscapeAmpersands(group)));
    caption->setWordWrap(true);
    top->addWidget(caption);

    auto* form = new QFormLayout;
    server_ = Named(new QLineEdit(this), "txtServer");
    server_->setPlaceholderText(QStringLiteral("https://dav.example.org"));
    user_ = Named(new QLineEdit(this), "txtUser");
    password_ = Named(new QLineEdit(this), "txtPassword");
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Server address:"), server_);
    form->addRow(QStringLiteral("&User name:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);
    secretNote_ = Named(new QLabel(this), "lblSecret");
    secretNote_->setWordWrap(true);
    form->addRow(QString(), secretNote_);
    allowHttp_ = Named(new QCheckBox(QStringLiteral("Allow plain &http (for a server on this "
                                                    "machine only)"),
                                     this),
                       "chkAllowHttp");
    form->addRow(QString(), allowHttp_);
    top->addLayout(form);

    auto* bookRow = new QHBoxLayout;
    auto* find = Named(new QPushButton(QStringLiteral("&Find Address Books"), this), "btnFind");
    books_ = Named(new QComboBox(this), "cmbBooks");
    books_->setMinimumContentsLength(24);
    link_ = Named(new QPushButton(QStringLiteral("&Link"), this), "btnLink");
    bookRow->addWidget(find);
    bookRow->addWidget(books_, 1);
    bookRow->addWidget(link_);
    top->addLayout(bookRow);

    auto* linkRow = new QHBoxLayout;
    linkState_ = Named(new QLabel(this), "lblLink");
    linkState_->setWordWrap(true);
    unlink_ = Named(new QPushButton(QStringLiteral("Unlin&k"), this), "btnUnlink");
    sync_ = Named(new QPushButton(QStringLiteral("S&ync Now"), this), "btnSync");
    linkRow->addWidget(linkState_, 1);
    linkRow->addWidget(unlink_);
    linkRow->addWidget(sync_);
    top->addLayout(linkRow);

    // A sync runs on its own thread: this window stays free, and says how far it is.
    auto* runRow = new QHBoxLayout;
    progress_ = Named(new QProgressBar(this), "barSync");
    cancel_ = Named(new QPushButton(QStringLiteral("&Cancel Sync"), this), "btnCancelSync");
    runRow->addWidget(progress_, 1);
    runRow->addWidget(cancel_);
    top->addLayout(runRow);
    progress_->hide();
    cancel_->hide();
    // Without an AutoSync the window can still find, link and unlink; btnSyncClick throws before
    // it would show the progress row.
    if (autoSync_) {
        connect(cancel_, &QPushButton::clicked, autoSync_, &Sync::AutoSync::Cancel);
        // The signals name their group, and those of other groups are ignored. The dialog is the
        // receiver, so Qt drops these connections if it is destroyed during a sync.
        connect(autoSync_, &Sync::AutoSync::progressed, this,
                [this](const QString& group, int done, int total) {
                    if (!running_ || group != group_)
                        return;
                    progress_->setRange(0, total);
                    // A progress bar ignores a value beyond its range, so 12 of 10 is shown as 10
                    // and does not leave the bar standing.
                    progress_->setValue(std::min(done, total));
                });
        connect(autoSync_, &Sync::AutoSync::synced, this,
                [this](const QString& group, const Sync::Report& report) {
                    if (running_ && group == group_)
                        Synced(report);
                });
        connect(autoSync_, &Sync::AutoSync::failed, this,
                [this](const QString& group, const QString& message) {
                    if (running_ && group == group_)
                        NotSynced(message);
                });
    }

    reportText_ = Named(new QPlainTextEdit(this), "txtSyncReport");
    reportText_->setReadOnly(true);
    reportText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reportText_->setPlaceholderText(QStringLiteral("The report of the sync shows here."));
    top->addWidget(reportText_, 1);

    auto* bottom = new QHBoxLayout;
    auto* save = Named(new QPushButton(QStringLiteral("Save &Report..."), this), "btnSaveReport");
    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
    bottom->addWidget(save);
    bottom->addStretch(1);
    bottom->addWidget(close);
    top->addLayout(bottom);

    connect(find, &QPushButton::clicked, this, [this] { Guard(&SyncDialog::btnFindClick); });
    connect(link_, &QPushButton::clicked, this, [this] { Guard(&SyncDialog::btnLinkClick); });
    connect(unlink_, &QPushButton::clicked, this, [this] { Guard(&SyncDialog::btnUnlinkClick); });
    connect(sync_, &QPushButton::clicked, this, [this] { Guard(&SyncDialog::btnSyncClick); });
    connect(save, &QPushButton::clicked, this, [this] { Guard(&SyncDialog::btnSaveReportClick); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // A linked group starts with its stored account. The password box stays empty, which
    // Password() takes to mean the kept one.
    if (const auto link = SyncLinks::OfGroup(paths_, group_)) {
        server_->setText(link->server);
        user_->setText(link->user);
        allowHttp_->setChecked(link->allowHttp);
    }
    if (!platform_.secrets || !platform_.secrets->Available())
        secretNote_->setText(QStringLiteral("No keyring answers on this desktop: the password "
                                            "is kept only until Rolvik closes."));
    else
        secretNote_->setText(QStringLiteral("The password is kept in the desktop's keyring, "
                                            "never in a file."));
    ShowLink();
}

void SyncDialog::Guard(void (SyncDialog::*handler)())
{
    Guarded(*platform_.dialogs, [this, handler] { (this->*handler)(); });
}

// Trims the server and the user but not the password, where spaces may count. btnFindClick and
// btnLinkClick replace the password with the result of Password(), so that an empty box can fall
// back on the kept one.
CardDav::Account SyncDialog::Account() const
{
    return {server_->text().trimmed(), user_->text().trimmed(), password_->text(),
            allowHttp_->isChecked()};
}

// Trims just as Account() does, so the key made from the boxes equals the one later made from the
// stored link.
QString SyncDialog::SecretKey() const
{
    return SecretKeyOf(user_->text().trimmed(), server_->text().trimmed());
}

// Moves a user name and password out of a pasted address into their own boxes: "ann:pw@host/dav"
// leaves "host/dav" as the address. It must run before Account() and SecretKey(), or the password
// would become part of the stored link and of the key.
void SyncDialog::TakeCredentialsFromAddress()
{
    const QString typed = server_->text().trimmed();
    // The scheme is added for parsing, because without it QUrl would not recognise the user part.
    QUrl url(typed.contains(QLatin1String("://")) ? typed : QStringLiteral("https://") + typed);
    if (!url.isValid() || (url.userName().isEmpty() && url.password().isEmpty()))
        return;
    // A user name already typed is kept, whereas a password in the address replaces the typed one.
    if (user_->text().trimmed().isEmpty())
        user_->setText(url.userName());
    if (!url.password().isEmpty())
        password_->setText(url.password());
    url.setUserInfo(QString());
    server_->setText(typed.contains(QLatin1String("://")) ? url.toString() : url.toString().mid(8));
}

// Has a side effect: a typed password is stored at once under the key of the present boxes, before
// any server has accepted it. With an empty box it returns the kept password, or an empty string
// if there is none.
QString SyncDialog::Password()
{
    const QString typed = password_->text();
    if (!typed.isEmpty()) {
        // The table for this run is used both when there is no keyring and when the keyring
        // refuses the write.
        if (!platform_.secrets || !platform_.secrets->Write(SecretKey(), typed))
            RunPasswords().insert(SecretKey(), typed);
        return typed;
    }
    if (platform_.secrets)
        if (const auto kept = platform_.secrets->Read(SecretKey()))
            return *kept;
    return RunPasswords().value(SecretKey());
}

// Reads the link from the store again each time, so the text and the two buttons follow what is
// really saved.
void SyncDialog::ShowLink()
{
    const auto link = SyncLinks::OfGroup(paths_, group_);
    if (link)
        linkState_->setText(QStringLiteral("Linked to \"%1\" on %2 as %3.")
                                .arg(EscapeAmpersands(link->bookName),
                                     EscapeAmpersands(link->server), EscapeAmpersands(link->user)));
    else
        linkState_->setText(QStringLiteral("Not linked: find the address books, choose one and "
                                           "link it."));
    unlink_->setEnabled(bool(link));
    sync_->setEnabled(bool(link));
}

void SyncDialog::btnFindClick()
{
    TakeCredentialsFromAddress();
    CardDav::Account account = Account();
    account.password = Password();
    CardDav::Client client(*platform_.http, account);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor has to be taken back on failure too, or the whole application would keep
    // the wait cursor; the rethrow leaves the message to Guard.
    try {
        found_ = client.Discover();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    books_->clear();
    // Row n is found_[n], and one more row at the end stands for a new book. With two books found,
    // rows 0 and 1 are theirs and row 2 means "make one"; btnLinkClick depends on this order.
    for (const CardDav::AddressBook& book : found_)
        books_->addItem(book.name, book.url);
    books_->addItem(QStringLiteral("A new address book \"%1\"").arg(group_));
    books_->setCurrentIndex(0);
}

void SyncDialog::btnLinkClick()
{
    TakeCredentialsFromAddress();
    if (books_->count() == 0)
        throw RolvikError(QStringLiteral("Find the address books on the server first."));
    CardDav::Account account = Account();
    account.password = Password();
    CardDav::AddressBook book;
    // A row beyond found_ is the extra one, so the book is first made on the server. If that
    // throws, no link is stored.
    if (books_->currentIndex() < found_.size()) {
        book = found_[books_->currentIndex()];
    } else {
        CardDav::Client client(*platform_.http, account);
        book = client.Make(group_);
    }
    // The link records the account and the book but not the password, which stays where Password()
    // put it.
    SyncLinks::Add(
        paths_, {{}, group_, account.server, account.user, book.url, book.name, account.allowHttp});
    ShowLink();
    // This is the signal that carries a text, not QDialog::done(int), so the window stays open.
    emit done(QStringLiteral("Linked %1 to %2").arg(group_, book.name));
}

void SyncDialog::btnUnlinkClick()
{
    // The password goes with the link: nothing of an unlinked account stays behind.
    if (const auto link = SyncLinks::OfGroup(paths_, group_)) {
        // The key comes from the stored link, since the boxes may have been edited meanwhile. That
        // is also why the link is read before it is removed.
        const QString key = SecretKeyOf(link->user, link->server);
        if (platform_.secrets)
            platform_.secrets->Remove(key);
        RunPasswords().remove(key);
    }
    SyncLinks::Remove(paths_, group_);
    ShowLink();
    emit done(QStringLiteral("Unlinked %1").arg(group_));
}

void SyncDialog::btnSyncClick()
{
    const auto link = SyncLinks::OfGroup(paths_, group_);
    // A second click during a sync is ignored, as is one without a stored link.
    if (!link || running_)
        return;
    if (!autoSync_)
        throw RolvikError(QStringLiteral("This window cannot sync: no connection to a server is "
                                         "available to it."));
    QString password;
    // The boxes count only while they still name the linked account. Otherwise a password typed
    // for another account would be sent to this link's server.
    if (server_->text().trimmed() == link->server && user_->text().trimmed() == link->user)
        password = Password();
    // Falls back on the password kept for the link itself, which also covers boxes that were
    // edited to another account.
    if (password.isEmpty())
        password = KeptSyncPassword(platform_, *link);
    if (password.isEmpty())
        throw RolvikError(
            QStringLiteral("Enter the password of %1 on %2.").arg(link->user, link->server));
    // Must come before SyncNow: while running_ is false, the signals of the sync would be ignored.
    ShowRunning(true);
    // The sync can outlast the window. The guarded pointer turns null when the dialog is
    // destroyed, and a question asked after that is answered with no.
    const QPointer<SyncDialog> self(this);
    autoSync_->SyncNow(group_, password, [self](const QString& question) {
        return self && self->platform_.dialogs->ConfirmYesNo(question);
    });
}

void SyncDialog::ShowRunning(bool running)
{
    running_ = running;
    progress_->setVisible(running);
    cancel_->setVisible(running);
    progress_->setRange(0, 0); // busy until the first count
    // Both buttons are off during a sync, so the link cannot be removed under it. Afterwards they
    // come back only if the group still has a link.
    sync_->setEnabled(!running && SyncLinks::OfGroup(paths_, group_));
    unlink_->setEnabled(!running && SyncLinks::OfGroup(paths_, group_));
}

void SyncDialog::Synced(const Sync::Report& report)
{
    // Clears running_ first, so a late progress signal no longer touches the bar.
    ShowRunning(false);
    changed_ = true;
    report_ = report;
    reportText_->setPlainText(report.Text());
    // The conflicts are added only when there are some: "Synced Family: 3 sent, 1 received, 2
    // conflicts", or the same text ending at "received".
    emit done(QStringLiteral("Synced %1: %2 sent, %3 received%4")
                  .arg(group_)
                  .arg(report.sent.size())
                  .arg(report.received.size())
                  .arg(report.conflicts.isEmpty()
                           ? QString()
                           : QStringLiteral(", %1 conflicts").arg(report.conflicts.size())));
}

void SyncDialog::NotSynced(const QString& message)
{
    ShowRunning(false);
    changed_ = true; // a part may have landed
    reportText_->setPlainText(message);
    // Thrown and caught on the spot, so that the failure is shown in the same way as the errors of
    // the button handlers.
    Guarded(*platform_.dialogs, [&message] { throw RolvikError(message); });
}

// Replaces the shown text alone; report_ and changed_ stay as they are.
void SyncDialog::ShowReport(const QString& text)
{
    reportText_->setPlainText(text);
}

QString SyncDialog::ReportText() const
{
    return reportText_->toPlainText();
}

// Saves what the box shows at the moment, which after a failed sync is the error message. With an
// empty box it does not even ask for a file.
void SyncDialog::btnSaveReportClick()
{
    if (ReportText().isEmpty())
        return;
    const auto choice = platform_.dialogs->SaveFile(
        {QStringLiteral("Save Report"), QStringLiteral("Text File (*.txt)|*.txt"),
         QStringLiteral("txt"), QStringLiteral("sync-report.txt")});
    if (!choice)
        return;
    SaveWholeFile(choice->fileName, ReportText().toUtf8());
}
