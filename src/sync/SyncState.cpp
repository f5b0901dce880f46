/*
 * Keeps what is known about one linked address book between syncs as a JSON file: Load turns the
 * file into a State and Save writes a State back. Both use the same key names and text encodings
 * field by field, so a change on one side needs the matching change on the other. A field missing
 * from the file comes back empty and is no error, while Load throws for a file it cannot open or
 * whose content is not a JSON object.
 */
#include "sync/SyncState.h"

#include "core/Error.h"
#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Sync
{

State State::Load(const QString& path)
{
    State state;
    QFile file(path);
    if (!file.exists())
        return state;
    if (!file.open(QIODevice::ReadOnly))
        throw RolvikError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON with an array at its root is refused too: object() would then be empty, and the
    // state would pass for that of a link that has never synced.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw RolvikError(QStringLiteral("The sync state \"%1\" is damaged (%2). Unlink the group "
                                         "and link it again: the first sync matches every "
                                         "contact by its UID.")
                              .arg(path, error.errorString()));
    const QJsonObject root = doc.object();
    state.book = root.value(QLatin1String("book")).toString();
    state.token = root.value(QLatin1String("token")).toString().toUtf8();
    const QJsonArray cards = root.value(QLatin1String("cards")).toArray();
    state.cards.reserve(size_t(cards.size()));
    for (const QJsonValue& v : cards) {
        const QJsonObject c = v.toObject();
        // The values fill Known by position, so they must follow the order of its members. The
        // ETag and card pass through UTF-8, the two hashes and the photo id through Latin-1, as in
        // Save.
        state.cards.push_back({c.value(QLatin1String("url")).toString(),
                               c.value(QLatin1String("etag")).toString().toUtf8(),
                               c.value(QLatin1String("uid")).toString(),
                               c.value(QLatin1String("record")).toString(),
                               c.value(QLatin1String("local")).toString().toLatin1(),
                               c.value(QLatin1String("photo")).toString().toLatin1(),
                               c.value(QLatin1String("photoId")).toString().toLatin1(),
                               c.value(QLatin1String("card")).toString().toUtf8()});
    }
    return state;
}

void State::Save(const QString& path) const
{
    QJsonArray list;
    for (const Known& k : cards)
        list.append(QJsonObject{{QLatin1String("url"), k.url},
                                {QLatin1String("etag"), QString::fromUtf8(k.etag)},
                                {QLatin1String("uid"), k.uid},
                                {QLatin1String("record"), k.record},
                                {QLatin1String("local"), QString::fromLatin1(k.local)},
                                {QLatin1String("photo"), QString::fromLatin1(k.photo)},
                                {QLatin1String("photoId"), QString::fromLatin1(k.photoId)},
                                {QLatin1String("card"), QString::fromUtf8(k.card)}});
    const QJsonObject root{{QLatin1String("book"), book},
                           {QLatin1String("token"), QString::fromUtf8(token)},
                           {QLatin1String("cards"), list}};
    // A first save may go to a folder that does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    SaveWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace Sync
