#include "sync/Sync.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "interchange/Interchange.h"
#include "interchange/VCard.h"
#include "sync/SyncState.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace Sync
{

namespace
{

const QString kJpg = QStringLiteral(".jpg");
// The state is written again after this many requests, so that a sync cut short resumes
// close to where it stopped.
constexpr int kSaveEvery = 200;

// One record of the group as this sync sees it.
struct Local {
    QString record;
    QString uid;
    ContactRecord contact;
    QString photoPath;  // empty: none
    QByteArray text;    // hash of its card without the photo
    QByteArray photoId; // the photo file's size and time; empty: none
    mutable std::optional<QByteArray> photoHash;
};

QByteArray Sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The photo's bytes' hash, read only when its file's size or time says it may have changed.
const QByteArray& PhotoHash(const Local& local)
{
    if (!local.photoHash)
        local.photoHash =
            local.photoPath.isEmpty() ? QByteArray() : Sha1(Photos::ReadFile(local.photoPath));
    return *local.photoHash;
}

// Whether the record is as it was when both sides last agreed. A photo put back as it was (by
// Undo, or by the repair after a crash) is no change, though its file is new.
bool Unchanged(const Local& local, const Known& k)
{
    return !k.local.isEmpty() && local.text == k.local &&
           (local.photoId == k.photoId || PhotoHash(local) == k.photo);
}

// Remembers the record as both sides now hold it.
void Agree(Known& k, const Local& local)
{
    k.local = local.text;
    k.photoId = local.photoId;
    k.photo = PhotoHash(local);
}

// The group as it is on disk now.
struct Group {
    std::vector<Local> records;
    QHash<QString, size_t> byName; // case-folded record name
    QHash<QString, size_t> byUid;
};

Group ReadGroup(const DataPaths& paths, const QString& groupName,
                const QHash<QString, QString>& knownUids)
{
    Group group;
    const IniSnapshot file = IniFile(paths.GroupFile(groupName)).Snapshot();
    const GroupPhotos photos(paths, groupName);
    const QStringList listed =
        QDir(photos.Folder()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    QSet<QString> photoFiles; // case-folded, so that most records need no look at the disk
    for (const QString& name : listed)
        photoFiles.insert(name.toCaseFolded());
    const IniKey uidKey{QLatin1String(VCard::kUidKey)};
    for (int i = 0; i < file.SectionCount(); ++i) {
        if (!file.IsListed(i))
            continue;
        Local local;
        local.record = file.SectionName(i);
        local.contact = ReadRecord(file, i);
        const QString kept = file.ReadString(i, uidKey, QString());
        local.uid = !kept.isEmpty() ? kept
                                    : knownUids.value(local.record.toCaseFolded(),
                                                      VCard::CardUid(groupName, local.record, {}));
        if (photoFiles.contains((local.record + kJpg).toCaseFolded()))
            if (const auto path = photos.Existing(local.record))
                local.photoPath = *path;
        local.text =
            Sha1(VCard::Write({local.record, local.contact, {}, local.uid}, VCard::Version::V3));
        if (!local.photoPath.isEmpty()) {
            const QFileInfo photo(local.photoPath);
            local.photoId = QByteArray::number(photo.size()) + ' ' +
                            QByteArray::number(photo.lastModified().toMSecsSinceEpoch());
        }
        group.byName.insert(local.record.toCaseFolded(), group.records.size());
        group.byUid.insert(local.uid, group.records.size());
        group.records.push_back(std::move(local));
    }
    return group;
}

QByteArray PhotoOf(const Local& local)
{
    return local.photoPath.isEmpty() ? QByteArray() : Photos::ReadFile(local.photoPath);
}

// The card we send for a record: vCard 3.0, the version every CardDAV server must take, with
// the photo inline as JPEG.
QByteArray CardOf(const Local& local)
{
    return VCard::Write({local.record, local.contact, PhotoOf(local), local.uid},
                        VCard::Version::V3);
}

// A server card as it arrives, read and checked.
struct Arrived {
    CardDav::Card card;
    VCard::Imported imported;
    QByteArray photo;         // as a record keeps it
    bool photoUnread = false; // the card has one that could not be read: ours stays
};

// A card's lines unfolded and in one order, without the record name's own line: a card kept
// whole keeps its properties where the card had them and names its record only where its own
// name does not, so the same contact may come in another order and with or without that line.
QByteArrayList Lines(const QByteArray& card)
{
    QByteArrayList lines = QByteArray(card).replace("\r\n ", "").split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    lines.removeIf([](const QByteArray& l) { return l.startsWith("X-ROLVIK-RECORD:"); });
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether the record and the card hold the same contact: the card we would send for each.
bool Same(const Local& local, const Arrived& arrived)
{
    return Lines(CardOf(local)) ==
           Lines(VCard::Write({local.record, arrived.imported.record, arrived.photo, local.uid},
                              VCard::Version::V3));
}

std::vector<std::pair<QString, QString>> EntriesOf(const VCard::Imported& imported, bool withUid)
{
    ContactRecord record = imported.record;
    if (!withUid)
        record.DropUid();
    std::vector<std::pair<QString, QString>> entries = RecordEntries(record);
    if (withUid && !imported.uid.isEmpty())
        entries.emplace_back(QLatin1String(VCard::kUidKey), imported.uid);
    return entries;
}

// The address a new card gets: its UID where that is a safe path segment, else a hash of it.
QString NewCardUrl(const QString& book, const QString& uid, const QSet<QString>& used)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    QString stem = uid;
    stem.remove(QRegularExpression(QStringLiteral("^urn:uuid:")));
    if (!safe.match(stem).hasMatch())
        stem = QString::fromLatin1(
            QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex());
    QString base = book.endsWith(QLatin1Char('/')) ? book : book + QLatin1Char('/');
    QString url = CardDav::NormalUrl(base + stem + QStringLiteral(".vcf"));
    for (int n = 2; used.contains(url); ++n)
        url = CardDav::NormalUrl(base + stem + QStringLiteral("-%1.vcf").arg(n));
    return url;
}

} // namespace

QString Report::Text() const
{
    QString out = QStringLiteral("The group \"%1\" synced with the address book \"%2\"%3.\n\n")
                      .arg(group, book,
                           cancelled ? QStringLiteral(" (stopped before the end; the next sync "
                                                      "goes on from there)")
                                     : QString());
    const auto line = [&](const char* label, const QStringList& names) {
        out += QStringLiteral("%1: %2\n").arg(QLatin1String(label)).arg(names.size());
    };
    line("Sent to the server", sent);
    line("Received from the server", received);
    line("Removed here (removed on the server)", deletedHere);
    line("Removed on the server (removed here)", deletedThere);
    line("Conflicts", conflicts);
    line("Refused by the server", refused);
    out += QStringLiteral("Requests: %1\n").arg(requests);
    const auto list = [&](const char* title, const QStringList& items) {
        if (items.isEmpty())
            return;
        out += QStringLiteral("\n%1:\n").arg(QLatin1String(title));
        for (const QString& item : items)
            out += QStringLiteral("  %1\n").arg(item);
    };
    list("Conflicts", conflicts);
    list("Refused by the server", refused);
    list("Notes", notes);
    list("Sent", sent);
    list("Received", received);
    list("Removed here", deletedHere);
    list("Removed on the server", deletedThere);
    return out;
}

namespace
{

Report RunSteps(const DataPaths& paths, const SyncLinks::Link& link, CardDav::Client& client,
                const Progress& progress, Report& report, int& done, int& total)
{
    report.group = link.group;
    report.book = link.bookName.isEmpty() ? link.book : link.bookName;
    const QString groupFile = paths.GroupFile(link.group);
    if (!QFileInfo(groupFile).isFile())
        throw RolvikError(QStringLiteral("The group \"%1\" no longer exists, so it was not synced "
                                         "(nothing on the server was changed).")
                              .arg(link.group));
    const QString statePath = SyncLinks::StateFile(paths, link.id);
    State state = State::Load(statePath);
    if (CardDav::NormalUrl(state.book) != CardDav::NormalUrl(link.book))
        state = State{link.book, {}, {}};
    const int requestsBefore = client.Requests();
    const auto save = [&] { state.Save(statePath); };

    // What the server changed: since the token, else by every card's ETag.
    QHash<QString, size_t> knownAt; // url -> index in state.cards
    const auto index = [&] {
        knownAt.clear();
        for (size_t i = 0; i < state.cards.size(); ++i)
            knownAt.insert(state.cards[i].url, i);
    };
    index();
    QStringList changed;   // cards new or changed there
    QSet<QString> gone;    // cards removed there
    QSet<QString> present; // every card there, when listed in full
    QByteArray newToken;
    std::optional<CardDav::Client::Changes> delta = client.ChangesSince(link.book, state.token);
    if (!delta && !state.token.isEmpty())
        delta = client.ChangesSince(link.book, {}); // the token is forgotten: list all
    bool full = !delta || state.token.isEmpty();
    QList<CardDav::Member> members;
    if (delta) {
        newToken = delta->token;
        members = delta->members;
    } else {
        members = client.List(link.book);
    }
    // A card listed on another server is there, but out of reach: never taken for removed.
    for (const QString& url : client.Refused()) {
        present.insert(url);
        report.notes << QStringLiteral("The server lists the card %1 on another server; nothing "
                                       "is sent there, so it was left out.")
                            .arg(QUrl(url).toString(QUrl::RemoveUserInfo));
    }
    for (const CardDav::Member& m : members) {
        if (m.gone) {
            gone.insert(m.url);
            continue;
        }
        present.insert(m.url);
        const auto at = knownAt.find(m.url);
        if (at == knownAt.end() || state.cards[*at].etag != m.etag)
            changed << m.url;
    }
    if (full)
        for (const Known& k : state.cards)
            if (!present.contains(k.url))
                gone.insert(k.url);

    // The group as it is, and the cards that changed there.
    QHash<QString, QString> knownUids;
    for (const Known& k : state.cards)
        knownUids.insert(k.record.toCaseFolded(), k.uid);
    Group group = ReadGroup(paths, link.group, knownUids);
    QHash<QString, size_t> knownRecord; // case-folded record -> index in state.cards
    for (size_t i = 0; i < state.cards.size(); ++i)
        knownRecord.insert(state.cards[i].record.toCaseFolded(), i);

    total = int(changed.size()) + int(group.records.size());
    const auto step = [&](int n) {
        done += n;
        if (progress && !progress(done, total))
            report.cancelled = true;
        return !report.cancelled;
    };

    std::vector<Arrived> arrived;
    qsizetype fetchedSoFar = 0;
    const QList<CardDav::Card> cards = client.Fetch(link.book, changed, [&](qsizetype fetched) {
        const bool go = step(int(fetched - fetchedSoFar));
        fetchedSoFar = fetched;
        return go;
    });
    for (const CardDav::Card& card : cards) {
        Arrived a{card, {}, {}, false};
        try {
            const QList<VCard::Card> parsed = VCard::Parse(card.data);
            if (parsed.size() != 1)
                throw RolvikError(QStringLiteral("it holds %1 cards").arg(parsed.size()));
            a.imported = VCard::FromCard(parsed.front());
            if (a.imported.recordName.isEmpty())
                throw RolvikError(QStringLiteral("it has no name"));
            if (!a.imported.photo.isEmpty() || a.imported.photoType == QLatin1String("bad")) {
                try {
                    a.photo = Interchange::PhotoForRecord(a.imported.photo, a.imported.photoType,
                                                          card.url);
                } catch (const RolvikError& e) {
                    a.photoUnread = true;
                    report.notes << e.message();
                }
            }
        } catch (const RolvikError& e) {
            report.notes << QStringLiteral("The card %1 could not be read and was left out: %2")
                                .arg(card.url, e.message());
            continue;
        }
        arrived.push_back(std::move(a));
    }

    // What the server's changes do here.
    std::vector<Records::Write> writes;
    QStringList erase;
    QSet<QString> taken;
    for (const Local& l : group.records)
        taken.insert(l.record.toCaseFolded());
    QSet<QString> touched;       // case-folded records written from a card
    std::vector<size_t> dropped; // state entries to forget
    const auto localOf = [&](const QString& record) -> const Local* {
        const auto at = group.byName.find(record.toCaseFolded());
        return at == group.byName.end() ? nullptr : &group.records[*at];
    };
    const auto writeFrom = [&](const QString& record, const Arrived& a, const Local* local,
                               bool withUid) {
        Records::Write w{record, EntriesOf(a.imported, withUid), {}};
        if (!a.photo.isEmpty())
            w.photo = a.photo;
        else if (local && !local->photoPath.isEmpty() && !a.photoUnread) {
            w.photo = QByteArray();
            report.notes << QStringLiteral("%1: the server's card has no photo, so the photo "
                                           "here was removed (Undo brings it back).")
                                .arg(record);
        }
        writes.push_back(std::move(w));
        touched.insert(record.toCaseFolded());
    };
    const auto keepServerCopy = [&](const QString& record, const Arrived& a) {
        const QString copy = Interchange::FreeRecordName(
            taken, record + QStringLiteral(" (from server)"), !a.photo.isEmpty());
        // Without the card's UID: the copy is a contact of its own from now on.
        writeFrom(copy, a, nullptr, false);
        return copy;
    };
    for (const Arrived& a : arrived) {
        const auto at = knownAt.find(a.card.url);
        if (at != knownAt.end()) {
            Known& k = state.cards[*at];
            const Local* local = localOf(k.record);
            if (!local) {
                // Removed here, changed there: the change wins, the contact comes back.
                const QString name =
                    Interchange::FreeRecordName(taken, k.record, !a.photo.isEmpty());
                writeFrom(name, a, nullptr, true);
                k.record = name;
                k.etag = a.card.etag;
                report.conflicts << QStringLiteral("%1 was removed here but changed on the "
                                                   "server: it is back.")
                                        .arg(name);
            } else if (Unchanged(*local, k) && !a.photo.isEmpty() &&
                       !FileNames::IsValid(local->record + QStringLiteral(".jpg"))) {
                // A photo needs a name a file can have ("AC/DC" cannot): the contact takes
                // one, as an import gives it, instead of stopping every sync from here on.
                const QString name = Interchange::FreeRecordName(taken, local->record, true);
                erase << local->record;
                writeFrom(name, a, nullptr, true);
                report.notes << QStringLiteral("%1 is now called \"%2\": its photo needs a name "
                                               "a file can have.")
                                    .arg(local->record, name);
                k.record = name;
                k.etag = a.card.etag;
                report.received << name;
            } else if (Unchanged(*local, k)) {
                writeFrom(local->record, a, local, true);
                k.etag = a.card.etag;
                report.received << local->record;
            } else if (Same(*local, a)) {
                k.etag = a.card.etag;
                Agree(k, *local);
            } else {
                // Changed on both sides: ours stays (and goes to the server), theirs is kept
                // beside it.
                const QString copy = keepServerCopy(local->record, a);
                k.etag = a.card.etag;
                report.conflicts << QStringLiteral("%1 was changed here and on the server: the "
                                                   "server's version is kept as \"%2\".")
                                        .arg(local->record, copy);
            }
            continue;
        }
        // A card new to us: the contact with its UID when this group holds one not yet synced.
        const auto byUid = group.byUid.find(a.imported.uid);
        const Local* local = byUid == group.byUid.end() ? nullptr : &group.records[*byUid];
        if (local && knownRecord.contains(local->record.toCaseFolded()))
            local = nullptr;
        if (local) {
            state.cards.push_back({a.card.url, a.card.etag, local->uid, local->record});
            if (Same(*local, a))
                Agree(state.cards.back(), *local);
            knownRecord.insert(local->record.toCaseFolded(), state.cards.size() - 1);
            if (state.cards.back().local.isEmpty()) {
                const QString copy = keepServerCopy(local->record, a);
                report.conflicts << QStringLiteral("%1 is here and on the server with "
                                                   "different contents: the server's version "
                                                   "is kept as \"%2\".")
                                        .arg(local->record, copy);
            }
            continue;
        }
        const QString name =
            Interchange::FreeRecordName(taken, a.imported.recordName, !a.photo.isEmpty());
        writeFrom(name, a, nullptr, true);
        state.cards.push_back({a.card.url, a.card.etag, a.imported.uid, name, {}});
        knownRecord.insert(name.toCaseFolded(), state.cards.size() - 1);
        report.received << name;
    }
    for (const QString& url : gone) {
        const auto at = knownAt.find(url);
        if (at == knownAt.end())
            continue;
        const Known& k = state.cards[*at];
        const Local* local = localOf(k.record);
        if (local && Unchanged(*local, k)) {
            erase << local->record;
            report.deletedHere << local->record;
        } else if (local) {
            report.conflicts << QStringLiteral("%1 was removed on the server but changed here: "
                                               "it is kept and sent again.")
                                    .arg(local->record);
        }
        dropped.push_back(*at);
    }
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (size_t i : dropped)
        state.cards.erase(state.cards.begin() + qsizetype(i));

    // The server's changes land here as one change of the group, then the state says so.
    if (!writes.empty() || !erase.isEmpty()) {
        Records::Apply(paths, link.group, QStringLiteral("sync"),
                       QStringLiteral("Synced with %1").arg(report.book), writes, erase);
        for (const Records::Write& w : writes)
            taken.insert(w.record.toCaseFolded());
    }
    knownUids.clear();
    for (const Known& k : state.cards)
        knownUids.insert(k.record.toCaseFolded(), k.uid);
    group = ReadGroup(paths, link.group, knownUids);
    for (Known& k : state.cards)
        if (touched.contains(k.record.toCaseFolded()))
            if (const Local* local = localOf(k.record))
                Agree(k, *local);
    index();
    save();

    // What changed here goes to the server.
    QSet<QString> used;
    for (const Known& k : state.cards)
        used.insert(k.url);
    for (const QString& url : present)
        used.insert(url);
    QSet<QString> synced; // case-folded records the state holds
    int sinceSave = 0;
    const auto saveNow = [&] {
        if (++sinceSave >= kSaveEvery) {
            save();
            sinceSave = 0;
        }
    };
    for (size_t i = 0; i < state.cards.size() && !report.cancelled; ++i) {
        Known& k = state.cards[i];
        synced.insert(k.record.toCaseFolded());
        const Local* local = localOf(k.record);
        if (!local || Unchanged(*local, k) || !client.IsOnServer(k.url))
            continue;
        const CardDav::Written w = client.Put(k.url, CardOf(*local), k.etag);
        if (w.Ok()) {
            k.etag = w.etag;
            Agree(k, *local);
            k.uid = local->uid;
            report.sent << local->record;
        } else if (w.status == 412) {
            report.conflicts << QStringLiteral("%1 changed on the server during this sync: the "
                                               "next sync keeps both versions.")
                                    .arg(local->record);
        } else {
            report.refused << QStringLiteral("%1: %2").arg(local->record, w.reason);
        }
        saveNow();
        step(1);
    }
    for (const Local& local : group.records) {
        if (report.cancelled)
            break;
        if (synced.contains(local.record.toCaseFolded()))
            continue;
        const QString url = NewCardUrl(link.book, local.uid, used);
        used.insert(url);
        const CardDav::Written w = client.Put(url, CardOf(local), {});
        if (w.Ok()) {
            state.cards.push_back({url, w.etag, local.uid, local.record});
            Agree(state.cards.back(), local);
            report.sent << local.record;
        } else if (w.status == 412) {
            report.conflicts << QStringLiteral("%1: a card is already at %2; the next sync "
                                               "matches them.")
                                    .arg(local.record, url);
        } else {
            report.refused << QStringLiteral("%1: %2").arg(local.record, w.reason);
        }
        saveNow();
        step(1);
    }
    // Cards whose records were removed here.
    dropped.clear();
    for (size_t i = 0; i < state.cards.size() && !report.cancelled; ++i) {
        const Known& k = state.cards[i];
        if (localOf(k.record) || !client.IsOnServer(k.url))
            continue;
        const CardDav::Written w = client.Delete(k.url, k.etag);
        if (w.Ok() || w.status == 404) {
            report.deletedThere << k.record;
            dropped.push_back(i);
        } else if (w.status == 412) {
            // Changed there since: it comes back here with the next sync.
            report.conflicts << QStringLiteral("%1 was removed here but changed on the server: "
                                               "the next sync brings it back.")
                                    .arg(k.record);
            dropped.push_back(i);
        } else {
            report.refused << QStringLiteral("%1 (removing it): %2").arg(k.record, w.reason);
        }
        saveNow();
    }
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (size_t i : dropped)
        state.cards.erase(state.cards.begin() + qsizetype(i));
    // The token only once everything it covers is done: a sync cut short lists the same
    // changes again, and the ETags kept make them no change.
    if (!report.cancelled)
        state.token = newToken;
    save();
    report.requests = client.Requests() - requestsBefore;
    return report;
}

} // namespace

Report Run(const DataPaths& paths, const SyncLinks::Link& link, CardDav::Client& client,
           const Progress& progress)
{
    Report report;
    int done = 0, total = 0;
    // Cancel acts while a request waits too, not only between requests.
    struct Asked {
        CardDav::Client& client;
        ~Asked() { client.SetCancelled({}); }
    } asked{client};
    client.SetCancelled([&] {
        if (!report.cancelled && progress && !progress(done, total))
            report.cancelled = true;
        return report.cancelled;
    });
    try {
        return RunSteps(paths, link, client, progress, report, done, total);
    } catch (const RolvikError&) {
        // A request stopped by Cancel: what was done stays done, as after any stop part way.
        if (report.cancelled)
            return report;
        throw;
    }
}

} // namespace Sync
