/*
 * Compares three views of a contact group (the records on disk, the remembered state of the last
 * sync and the cards that came from the server) and works out what must change on each side.
 * ReadGroup turns the files into Local entries with hashes, ReadArrived turns server cards into
 * Arrived entries, and Reconcile matches the two through the state. Reconcile writes no file: it
 * updates the state in place and returns a Plan of writes and erasures. Outgoing then compares a
 * group with that state and lists what to send. A record counts as unchanged only while its text
 * and photo match what Agree stored.
 */
#include "sync/Reconcile.h"

#include "book/Groups.h"
#include "book/Photo.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "interchange/Interchange.h"
#include "sync/Merge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Sync
{

namespace
{

const QString kJpg = QStringLiteral(".jpg");

// With `withUid` the card's UID is stored as one more entry, so the record stays tied to that
// card. Without it, a UID the record itself carries is dropped too, and the result is a contact of
// its own.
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

// A card's lines unfolded and in one order, without the record name's own line: a card kept
// whole keeps its properties where the card had them and names its record only where its own
// name does not, so the same contact may come in another order and with or without that line.
QByteArrayList Lines(const QByteArray& card)
{
    // Unfolding comes before the split and the sort, which would otherwise part a continuation
    // from its line: "NOTE:ab\r\n cd\r\n" becomes "NOTE:abcd". Splitting at the line feed leaves a
    // carriage return at the end of a line, which the loop takes off.
    QByteArrayList lines = QByteArray(card).replace("\r\n ", "").split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    lines.removeIf([](const QByteArray& l) { return l.startsWith("X-ROLVIK-RECORD:"); });
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The address a new card gets: its UID where that is a safe path segment, else a hash of it.
QString NewCardUrl(const QString& book, const QString& uid, const QSet<QString>& used)
{
    // A UID of "urn:uuid:ab-1" gives the stem "ab-1". One with a slash or a space, an empty one,
    // or one over 100 characters gives the 40 hex digits of its hash instead, taken over the whole
    // UID with any prefix.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    QString stem = uid;
    stem.remove(QRegularExpression(QStringLiteral("^urn:uuid:")));
    if (!safe.match(stem).hasMatch())
        stem = QString::fromLatin1(
            QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex());
    QString base = book.endsWith(QLatin1Char('/')) ? book : book + QLatin1Char('/');
    QString url = CardDav::NormalUrl(base + stem + QStringLiteral(".vcf"));
    // When "ab-1.vcf" is in use the next tries are "ab-1-2.vcf" and "ab-1-3.vcf". The addresses in
    // `used` must be in the form NormalUrl gives, or a match is missed. The caller adds the result
    // to `used` before it asks for another.
    for (int n = 2; used.contains(url); ++n)
        url = CardDav::NormalUrl(base + stem + QStringLiteral("-%1.vcf").arg(n));
    return url;
}

// No photo gives an empty hash, just as PhotoHash does for a record, so the two can be compared
// directly and "no photo" equals "no photo".
QByteArray PhotoHashOf(const QByteArray& photo)
{
    return photo.isEmpty() ? QByteArray() : Sha1(photo);
}

// The contact in the card as this program writes it, under the record's name and UID.
QByteArray OurFormOf(const Local& local, const ContactRecord& record)
{
    // The name and UID come from `local` whatever record is passed, and the photo is left empty.
    // Two cards made here for the same contact therefore differ only by what their records hold,
    // which is what MergeCards needs of its "ours" inputs.
    return VCard::Write({local.record, record, {}, local.uid}, VCard::Version::V3);
}

// The card both sides last agreed on, as this program writes it; none when it cannot be read.
std::optional<QByteArray> OurFormOfBase(const Local& local, const Known& k)
{
    // A stored card that no longer parses is not an error for the sync: without a base the merge
    // is given up and the server's version is kept as a copy.
    try {
        const QList<VCard::Card> parsed = VCard::Parse(k.card);
        if (parsed.size() != 1)
            return std::nullopt;
        return OurFormOf(local, VCard::FromCard(parsed.front()).record);
    } catch (const RolvikError&) {
        return std::nullopt;
    }
}

} // namespace

// The lookup ignores case. The pointer leads into `records`, so it holds only while that vector is
// not changed; Outgoing also relies on this to turn it back into an index.
const Local* Group::Find(const QString& record) const
{
    const auto at = byName.find(record.toCaseFolded());
    return at == byName.end() ? nullptr : &records[*at];
}

QByteArray Sha1(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The photo file is read on the first call only and its hash kept in `local`, so repeated
// comparisons cost no more disk reads. A record without a photo gets an empty hash, which is kept
// as well.
const QByteArray& PhotoHash(const Local& local)
{
    if (!local.photoHash)
        local.photoHash =
            local.photoPath.isEmpty() ? QByteArray() : Sha1(Photos::ReadFile(local.photoPath));
    return *local.photoHash;
}

// A photo put back as it was (by Undo, or by the repair after a crash) is no change, though
// its file is new.
bool Unchanged(const Local& local, const Known& k)
{
    // An empty `k.local` means the two sides never agreed on this contact, so it counts as
    // changed. The size and time in `photoId` are compared first; the file is read and hashed only
    // when they differ, as after a restore that gave the same picture a new time.
    return !k.local.isEmpty() && local.text == k.local &&
           (local.photoId == k.photoId || PhotoHash(local) == k.photo);
}

// Records the contact as it is here now, together with the server's card it matches. The ETag is
// not touched: callers set it themselves.
void Agree(Known& k, const Local& local, const QByteArray& card)
{
    k.local = local.text;
    k.photoId = local.photoId;
    k.photo = PhotoHash(local);
    k.card = card;
}

// Keyed by the case-folded record name, the form in which ReadGroup looks the UIDs up.
QHash<QString, QString> KnownUids(const State& state)
{
    QHash<QString, QString> uids;
    for (const Known& k : state.cards)
        uids.insert(k.record.toCaseFolded(), k.uid);
    return uids;
}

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
        // The UID stored in the record comes first, then the one it was last synced under, and
        // only then one made from the group and record names. The order matters because the UID
        // goes into the card hashed below: another UID for a synced contact could make it look
        // changed.
        local.uid = !kept.isEmpty() ? kept
                                    : knownUids.value(local.record.toCaseFolded(),
                                                      VCard::CardUid(groupName, local.record, {}));
        if (photoFiles.contains((local.record + kJpg).toCaseFolded()))
            if (const auto path = photos.Existing(local.record))
                local.photoPath = *path;
        // Hashed only once the record name, contact and UID are set, since all three go into the
        // card. The photo is left out and tracked by `photoId` and its own hash.
        local.text = Sha1(TextCardOf(local));
        if (!local.photoPath.isEmpty()) {
            const QFileInfo photo(local.photoPath);
            // A photo of 2048 bytes changed at 1700000000000 ms gives "2048 1700000000000": enough
            // to notice a replaced file without reading it.
            local.photoId = QByteArray::number(photo.size()) + ' ' +
                            QByteArray::number(photo.lastModified().toMSecsSinceEpoch());
        }
        // The size before the push is the index the record is about to get, so these inserts must
        // stay ahead of it; the move also empties `local`. If two records share a UID, the later
        // one is found by it.
        group.byName.insert(local.record.toCaseFolded(), group.records.size());
        group.byUid.insert(local.uid, group.records.size());
        group.records.push_back(std::move(local));
    }
    return group;
}

// Reads the photo from disk on each call, unlike TextCardOf, which is the form to use where only
// the text is compared.
QByteArray CardOf(const Local& local)
{
    const QByteArray photo =
        local.photoPath.isEmpty() ? QByteArray() : Photos::ReadFile(local.photoPath);
    return VCard::Write({local.record, local.contact, photo, local.uid}, VCard::Version::V3);
}

QByteArray TextCardOf(const Local& local)
{
    return OurFormOf(local, local.contact);
}

// Copies the other lines byte for byte, with their folding and line ends, so the result is still
// the server's own text and not a rewritten card.
QByteArray WithoutPhoto(const QByteArray& card)
{
    QByteArray out;
    out.reserve(card.size());
    bool inPhoto = false;
    for (qsizetype from = 0; from < card.size();) {
        qsizetype end = card.indexOf('\n', from);
        end = end < 0 ? card.size() : end + 1;
        const QByteArrayView line(card.constData() + from, end - from);
        // A folded line has no name of its own and shares the fate of the property it continues,
        // so `inPhoto` is kept from the line before. This is what drops the many base64 lines
        // after a PHOTO.
        const bool continued = line.startsWith(' ') || line.startsWith('\t');
        if (!continued) {
            const qsizetype colon = line.indexOf(':');
            // "item1.PHOTO;ENCODING=b:..." is cut at the colon, then at the semicolon, then after
            // the last dot, which leaves "PHOTO". With no dot, lastIndexOf gives -1 and the cut
            // starts at 0, so the whole name stays.
            QByteArray name = line.first(colon < 0 ? line.size() : colon).toByteArray();
            name = name.left(name.indexOf(';')); // left(-1) keeps all
            name = name.mid(name.lastIndexOf('.') + 1).trimmed();
            inPhoto = name.compare("PHOTO", Qt::CaseInsensitive) == 0;
        }
        if (!inPhoto)
            out += line;
        from = end;
    }
    return out;
}

// A card that cannot be used gives a note and no result. A photo that cannot be used costs only
// the photo: the contact still arrives, marked `photoUnread`.
std::optional<Arrived> ReadArrived(const CardDav::Card& card, QStringList& notes)
{
    Arrived a{card, {}, {}, false};
    try {
        const QList<VCard::Card> parsed = VCard::Parse(card.data);
        if (parsed.size() != 1)
            throw RolvikError(QStringLiteral("it holds %1 cards").arg(parsed.size()));
        a.imported = VCard::FromCard(parsed.front());
        if (a.imported.recordName.isEmpty())
            throw RolvikError(QStringLiteral("it has no name"));
        // A photo of type "bad" goes in even when it has no bytes, so that it is not mistaken for
        // a card without a photo.
        if (!a.imported.photo.isEmpty() || a.imported.photoType == QLatin1String("bad")) {
            try {
                a.photo =
                    Interchange::PhotoForRecord(a.imported.photo, a.imported.photoType, card.url);
            } catch (const RolvikError& e) {
                // This mark keeps "could not be read" apart from "has none". Without it Reconcile
                // would take the empty photo for a removal on the server and delete the one here.
                a.photoUnread = true;
                notes << e.message();
            }
        }
    } catch (const RolvikError& e) {
        notes << QStringLiteral("The card %1 could not be read and was left out: %2")
                     .arg(card.url, e.message());
        return std::nullopt;
    }
    return a;
}

// The arrived contact is written under the local name and UID, so those cannot make a difference;
// the contents and the photo bytes can.
bool Same(const Local& local, const Arrived& arrived)
{
    return Lines(CardOf(local)) ==
           Lines(VCard::Write({local.record, arrived.imported.record, arrived.photo, local.uid},
                              VCard::Version::V3));
}

// Arrived cards are handled first, then the addresses in `gone`, and entries are erased from the
// state only at the end. Until then the state only grows at its end, which keeps the indexes in
// the two maps right.
Plan Reconcile(State& state, const Group& group, const std::vector<Arrived>& arrived,
               const QSet<QString>& gone, Report& report)
{
    Plan plan;
    QHash<QString, size_t> knownAt;     // url -> index in state.cards
    QHash<QString, size_t> knownRecord; // case-folded record -> index in state.cards
    for (size_t i = 0; i < state.cards.size(); ++i) {
        knownAt.insert(state.cards[i].url, i);
        knownRecord.insert(state.cards[i].record.toCaseFolded(), i);
    }
    // Holds names already here and those given out during this run, so two new cards both called
    // "Ann" do not end up in one record.
    QSet<QString> taken;
    for (const Local& l : group.records)
        taken.insert(l.record.toCaseFolded());
    std::vector<size_t> dropped; // state entries to forget

    const auto writeFrom = [&](const QString& record, const Arrived& a, const Local* local,
                               bool withUid) {
        Records::Write w{record, EntriesOf(a.imported, withUid), {}};
        if (!a.photo.isEmpty())
            w.photo = a.photo;
        else if (local && !local->photoPath.isEmpty() && !a.photoUnread) {
            // An empty photo that is set asks for the removal the note reports. When the server's
            // photo could not be read, the field is left alone and the photo here stays.
            w.photo = QByteArray();
            report.notes << QStringLiteral("%1: the server's card has no photo, so the photo "
                                           "here was removed (Undo brings it back).")
                                .arg(record);
        }
        plan.writes.push_back(std::move(w));
        taken.insert(record.toCaseFolded());
        // A write that carries the UID will match the server's card once done, so its name and
        // base text go into the plan. A copy without the UID gets neither, because it is not tied
        // to that card.
        if (withUid) {
            plan.agreed.insert(record.toCaseFolded());
            plan.bases.insert(record.toCaseFolded(), WithoutPhoto(a.card.data));
        }
    };
    const auto keepServerCopy = [&](const QString& record, const Arrived& a) {
        const QString copy = Interchange::FreeRecordName(
            taken, record + QStringLiteral(" (from server)"), !a.photo.isEmpty());
        // Without the card's UID: the copy is a contact of its own from now on.
        writeFrom(copy, a, nullptr, false);
        return copy;
    };
    // Both sides changed the contact: one card with both sides' changes, written here and sent
    // back; false when they clash (or the state keeps no card to compare with).
    const auto merge = [&](const Local& local, Known& k, const Arrived& a) {
        // The plan, the state and the report are touched only after the last check has passed, so
        // on false the caller can fall back to keeping a copy with nothing to undo.
        if (k.card.isEmpty())
            return false;
        const std::optional<QByteArray> ourBase = OurFormOfBase(local, k);
        if (!ourBase)
            return false;
        Merged m = MergeCards({k.card, *ourBase, TextCardOf(local), WithoutPhoto(a.card.data),
                               OurFormOf(local, a.imported.record)});
        const QByteArray theirPhoto = PhotoHashOf(a.photo);
        const bool photoThere = !a.photoUnread && theirPhoto != k.photo;
        // Photos are compared by hash because MergeCards leaves them out. If both sides had A and
        // now have B here and C there, that is a clash. B on both sides is none, and A still on
        // the server leaves our B in place.
        if (photoThere && PhotoHash(local) != k.photo && theirPhoto != PhotoHash(local))
            m.clashes << QStringLiteral("PHOTO");
        if (!m.clashes.isEmpty() || !m.card)
            return false;
        const QList<VCard::Card> parsed = VCard::Parse(*m.card);
        if (parsed.size() != 1)
            return false;
        VCard::Imported merged = VCard::FromCard(parsed.front());
        Records::Write w{local.record, EntriesOf(merged, true), {}};
        if (photoThere)
            w.photo = a.photo;
        plan.writes.push_back(std::move(w));
        // Listed as merged, not agreed: `k.local` keeps the hash from the last agreement, so
        // Outgoing still sees a change to send.
        plan.merged.insert(local.record.toCaseFolded());
        // The server's card is now the one to compare with; ours differs from it and goes.
        k.etag = a.card.etag;
        k.card = WithoutPhoto(a.card.data);
        report.merged << QStringLiteral("%1 was changed here and on the server: both changes "
                                        "are kept in one contact.")
                             .arg(local.record);
        return true;
    };

    for (const Arrived& a : arrived) {
        const auto at = knownAt.find(a.card.url);
        if (at != knownAt.end()) {
            Known& k = state.cards[*at];
            const Local* local = group.Find(k.record);
            const bool unchangedHere = local && Unchanged(*local, k);
            // Tested before anything else, because nothing has to be written here. A change or
            // removal made here is not lost: `k.local` stays as it was, so Outgoing still finds
            // the change, or the missing record, and sends it. An unread photo counts as
            // unchanged.
            if (!k.card.isEmpty() && SameContact(k.card, WithoutPhoto(a.card.data)) &&
                (a.photoUnread || PhotoHashOf(a.photo) == k.photo)) {
                // Only re-stamped there (or our own write read back): no change.
                k.etag = a.card.etag;
                k.card = WithoutPhoto(a.card.data);
            } else if (!local) {
                // Removed here, changed there: the change wins, the contact comes back.
                const QString name =
                    Interchange::FreeRecordName(taken, k.record, !a.photo.isEmpty());
                writeFrom(name, a, nullptr, true);
                k.record = name;
                k.etag = a.card.etag;
                report.conflicts << QStringLiteral("%1 was removed here but changed on the "
                                                   "server: it is back.")
                                        .arg(name);
            } else if (unchangedHere && !a.photo.isEmpty() &&
                       !FileNames::IsValid(local->record + QStringLiteral(".jpg"))) {
                // A photo needs a name a file can have ("AC/DC" cannot): the contact takes
                // one, as an import gives it, instead of stopping every sync from here on.
                const QString name = Interchange::FreeRecordName(taken, local->record, true);
                // The new name makes this a different record, so the old one is erased and the
                // contact written afresh; the state entry follows to the new name with its address
                // and UID.
                plan.erase << local->record;
                writeFrom(name, a, nullptr, true);
                report.notes << QStringLiteral("%1 is now called \"%2\": its photo needs a name "
                                               "a file can have.")
                                    .arg(local->record, name);
                k.record = name;
                k.etag = a.card.etag;
                report.received << name;
            } else if (unchangedHere) {
                writeFrom(local->record, a, local, true);
                k.etag = a.card.etag;
                report.received << local->record;
            } else if (Same(*local, a)) {
                // Both sides already hold the same contents, so nothing is written or sent and the
                // agreement is simply recorded.
                k.etag = a.card.etag;
                Agree(k, *local, WithoutPhoto(a.card.data));
            } else if (!merge(*local, k, a)) {
                // Changed on both sides alike: ours stays (and goes to the server), theirs is
                // kept beside it.
                const QString copy = keepServerCopy(local->record, a);
                // The new ETag lets our version replace the one just copied, since a change sent
                // under the old ETag would no longer match. `k.local` is left alone, so ours still
                // counts as changed.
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
        // A record already tied to another address is not claimed again. The card then comes in as
        // a new contact under a free name.
        if (local && knownRecord.contains(local->record.toCaseFolded()))
            local = nullptr;
        if (local) {
            state.cards.push_back({a.card.url, a.card.etag, local->uid, local->record});
            if (Same(*local, a))
                Agree(state.cards.back(), *local, WithoutPhoto(a.card.data));
            knownRecord.insert(local->record.toCaseFolded(), state.cards.size() - 1);
            // Agree stores a hash, which is never empty, so an empty `local` means the contents
            // differed above. It also makes Unchanged false later, so our version is sent while
            // the server's is kept beside it.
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
        state.cards.push_back({a.card.url, a.card.etag, a.imported.uid, name});
        knownRecord.insert(name.toCaseFolded(), state.cards.size() - 1);
        report.received << name;
    }
    for (const QString& url : gone) {
        const auto at = knownAt.find(url);
        if (at == knownAt.end())
            continue;
        const Known& k = state.cards[*at];
        const Local* local = group.Find(k.record);
        // Erased only if untouched since the last agreement. If it was changed here, dropping the
        // state entry below makes the record look new, and Outgoing creates it again. If it is
        // missing here too, only the entry goes.
        if (local && Unchanged(*local, k)) {
            plan.erase << local->record;
            plan.erasedForGone << local->record;
            report.deletedHere << local->record;
        } else if (local) {
            report.conflicts << QStringLiteral("%1 was removed on the server but changed here: "
                                               "it is kept and sent again.")
                                    .arg(local->record);
        }
        dropped.push_back(*at);
    }
    // Highest index first, so an erasure does not shift the ones still to come: with 1 and 3,
    // erasing 1 first would move entry 3 to place 2.
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (size_t i : dropped)
        state.cards.erase(state.cards.begin() + qsizetype(i));
    return plan;
}

// Returns removals, then changes, then creations. The group must reflect the plan already carried
// out: a record erased for a card gone from the server would otherwise look new and be created
// again. The indexes in the result hold only while the state and the group keep their order.
std::vector<Send> Outgoing(State& state, const Group& group, const QString& book,
                           const QSet<QString>& listed,
                           const std::function<bool(const QString&)>& onServer)
{
    std::vector<Send> removals, changes, creates;
    QSet<QString> synced; // case-folded records the state holds
    for (const Known& k : state.cards)
        synced.insert(k.record.toCaseFolded());
    QHash<QString, size_t> newByUid; // records the state does not hold, by UID
    for (size_t i = 0; i < group.records.size(); ++i)
        if (!synced.contains(group.records[i].record.toCaseFolded()))
            newByUid.insert(group.records[i].uid, i);
    QSet<QString> used = listed;
    for (size_t i = 0; i < state.cards.size(); ++i) {
        Known& k = state.cards[i];
        used.insert(k.url);
        if (!group.Find(k.record)) {
            // A record missing under its old name while an unsynced one has the same UID was
            // renamed. The entry moves to the new name, so "Ann" turned into "Ann Lee" keeps its
            // address and is not sent as a removal and a creation.
            const auto renamed = newByUid.find(k.uid);
            if (renamed == newByUid.end()) {
                if (onServer(k.url))
                    removals.push_back({Send::Remove, i, 0, k.url});
                continue;
            }
            k.record = group.records[*renamed].record;
            synced.insert(k.record.toCaseFolded());
            newByUid.erase(renamed);
        }
        // Not null here: the record was either found above or has just been replaced by one taken
        // from this group.
        const Local* local = group.Find(k.record);
        // An unknown ETag waits for the next sync to fetch the card first.
        if (Unchanged(*local, k) || k.etag.isEmpty() || !onServer(k.url))
            continue;
        changes.push_back({Send::Change, i, size_t(local - group.records.data()), k.url});
    }
    for (size_t i = 0; i < group.records.size(); ++i) {
        const Local& local = group.records[i];
        if (synced.contains(local.record.toCaseFolded()))
            continue;
        // By now `used` holds the listed addresses and those of the whole state, and it takes in
        // each new one, so two creations cannot share an address.
        const QString url = NewCardUrl(book, local.uid, used);
        used.insert(url);
        // There is no state entry for a new contact yet, so the 0 does not point to one.
        creates.push_back({Send::Create, 0, i, url});
    }
    std::vector<Send> out = std::move(removals);
    out.insert(out.end(), changes.begin(), changes.end());
    out.insert(out.end(), creates.begin(), creates.end());
    return out;
}

} // namespace Sync
