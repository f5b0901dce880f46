#pragma once

#include "book/DataPaths.h"
#include "platform/Platform.h"
#include "sync/Sync.h"

#include <QDialog>

class QProgressBar;
namespace Sync
{
class AutoSync;
}

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Links the current group to a CardDAV address book and syncs it: the server, the user and the
// password (kept in the desktop's keyring, else for this run only), the address books found
// there, and the report of the last sync, which can be saved as text.
// The password kept for a link (the keyring's, else one typed in this run); empty: none.
QString KeptSyncPassword(const Platform& platform, const SyncLinks::Link& link);

class SyncDialog : public QDialog
{
    Q_OBJECT
  public:
    // Syncs run on autoSync's worker (none: this window cannot sync, only link).
    SyncDialog(const DataPaths& paths, const Platform& platform, const QString& group,
               Sync::AutoSync* autoSync, QWidget* parent = nullptr);

    // Handlers.
    void btnFindClick();
    void btnLinkClick();
    void btnUnlinkClick();
    void btnSyncClick();
    void btnSaveReportClick();
    // Whether a sync started here is under way.
    bool Syncing() const { return running_; }

    // Whether a sync changed the group, so that the page reads it again.
    bool Changed() const { return changed_; }
    QString ReportText() const;
    // A report shown before any sync in the window: the last one the program ran by itself.
    void ShowReport(const QString& text);
    // The last sync's report; none before one ran.
    const std::optional<Sync::Report>& LastReport() const { return report_; }

  signals:
    void done(const QString& what);

  private:
    CardDav::Account Account() const;
    QString SecretKey() const;
    // The password typed, else the one kept; stores a typed one.
    QString Password();
    // A user name and password typed into the server's address move into their boxes (the
    // password then goes to the keyring), so that no file ever holds them.
    void TakeCredentialsFromAddress();
    void ShowLink();
    void Guard(void (SyncDialog::*handler)());
    void Synced(const Sync::Report& report);
    void NotSynced(const QString& message);
    void ShowRunning(bool running);

    DataPaths paths_;
    Platform platform_;
    QString group_;
    QLineEdit* server_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* secretNote_;
    QCheckBox* allowHttp_;
    QComboBox* books_;
    QPushButton* link_;
    QPushButton* unlink_;
    QPushButton* sync_;
    QLabel* linkState_;
    QPlainTextEdit* reportText_;
    QList<CardDav::AddressBook> found_;
    std::optional<Sync::Report> report_;
    bool changed_ = false;
    Sync::AutoSync* autoSync_;
    bool running_ = false;
    QProgressBar* progress_;
    QPushButton* cancel_;
};
