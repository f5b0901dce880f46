#include "platform_qt/QtPlatform.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace
{

const QString kService = QStringLiteral("Rolvik");

// Runs a keychain job to its end (the jobs answer through the event loop) and gives its error.
QKeychain::Error Run(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    // Never a plain-text file in place of the keyring.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

bool KeychainSecrets::Available()
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(QStringLiteral("rolvik-probe"));
    const QKeychain::Error error = Run(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

std::optional<QString> KeychainSecrets::Read(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (Run(job) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecrets::Write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return Run(job) == QKeychain::NoError;
}

void KeychainSecrets::Remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    Run(job);
}
