#include "sync/Sync.h"

#include "core/Error.h"
#include "core/FileSystem.h"
#include "sync/Merge.h"
#include "sync/Reconcile.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace Sync
{

namespace
{

// The state is written again after this many requests, so that a sync cut short resumes
// close to where it stopped.
constexpr int kSaveEvery = 200;
// Cards asked for in one multiget, and read before the next is asked for.
constexpr qsizetype kFetchBatch = 100;
// From this many cards to fetch, and half the book, one query fetches them all.
constexpr qsizetype kFetchAllFrom = 200;
// A server answering 507 again and again without moving on is not listing.
constexpr int kMaxPages = 100'000;

// Removing this many records because the server no longer has their cards is asked first.
bool ManyRemovals(qsizetype removing, qsizetype records)
{
    return removing > 10 || (removing > 1 && removing * 2 > records);
}

// Every page of what changed since the token: a server that stops early (507) is asked again
// from where it stopped, so that a cut listing is never taken for the whole one.
std::optional<CardDav::Client::Changes> AllChanges(CardDav::Client& client, const QString& book,
                                                   const QByteArray& token)
{
    std::optional<CardDav::Client::Changes> all = client.ChangesSince(book, token);
    if (!all)
        return all;
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < all->members.size(); ++i)
        at.insert(all->members[i].url, i);
    for (int pages = 0; all->truncated; ++pages) {
        const auto more = pages < kMaxPages ? client.ChangesSince(book, all->token) : std::nullopt;
        if (!more || (more->truncated && more->members.isEmpty()))
            throw RolvikError(QStringLiteral("The server stopped listing %1 part way, so nothing "
                                             "was changed from its listing.")
                                  .arg(book));
        for (const CardDav::Member& m : more->members) {
            const auto it = at.find(m.url);
            if (it != at.end()) {
                all->members[*it] = m;
            } else {
                at.insert(m.url, all->members.size());
                all->members << m;
            }
        }
        all->token = more->token;
        all->truncated = more->truncated;
    }
    return all;
}

// What the server changed since the last sync.
struct Listing {
    QStringList changed;   // cards new or changed there, or whose ETag we do not know
    QSet<QString> gone;    // cards removed there
    QSet<QString> present; // every card there, when listed in full
    QByteArray token;
    bool full = false;
};

Listing ListChanges(CardDav::Client& client, const QString& book, const State& state,
                    Report& report)
{
    Listing listing;
    std::optional<CardDav::Client::Changes> delta;
    if (!state.token.isEmpty())
        delta = AllChanges(client, book, state.token);
    if (!delta) {
        // No token yet, or one the server forgot: the listing from none is the whole book.
        delta = AllChanges(client, book, {});
        listing.full = true;
    }
    QList<CardDav::Member> members;
    if (delta) {
        listing.token = delta->token;
        members = delta->members;
    } else {
        members = client.List(book);
    }
    // A card listed on another server is there, but out of reach: never taken for removed.
    for (const QString& url : client.Refused()) {
        listing.present.insert(url);
        report.notes << QStringLiteral("The server lists the card %1 on another server; nothing "
                                       "is sent there, so it was left out.")
                            .arg(QUrl(url).toString(QUrl::RemoveUserInfo));
    }
    QHash<QString, size_t> knownAt;
    for (size_t i = 0; i < state.cards.size(); ++i)
        knownAt.insert(state.cards[i].url, i);
    QSet<QString> changed;
    for (const CardDav::Member& m : members) {
        if (m.gone) {
            listing.gone.insert(m.url);
            continue;
        }
        listing.present.insert(m.url);
        const auto at = knownAt.find(m.url);
        if (at == knownAt.end() || state.cards[*at].etag != m.etag) {
            listing.changed << m.url;
            changed.insert(m.url);
        }
    }
    for (const Known& k : state.cards) {
        if (listing.full && !listing.present.contains(k.url))
            listing.gone.insert(k.url);
        else if (k.etag.isEmpty() && !changed.contains(k.url) && !listing.gone.contains(k.url))
            listing.changed << k.url;
    }
    return listing;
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
    line("Merged", merged);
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
    list("Merged", merged);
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
                const Progress& progress, const Ask& ask, Report& report, int& done, int& total)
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

    Listing listing = ListChanges(client, link.book, state, report);
    const Group before = ReadGroup(paths, link.group, KnownUids(state));
    total = int(listing.changed.size()) + int(before.records.size());
    const auto step = [&](int n) {
        done += n;
        if (progress && !progress(done, total))
            report.cancelled = true;
        return !report.cancelled;
    };

    // The cards that changed there, read as they come: each answer's text is let go once its
    // cards are read, and a card keeps its photo once (as the record will), not three times.
    std::vector<Arrived> arrived;
    QSet<QString> fetched;
    const auto takeOne = [&](CardDav::Card&& card) {
        fetched.insert(card.url);
        if (auto a = ReadArrived(card, report.notes)) {
            a->card.data = WithoutPhoto(a->card.data);
            a->imported.photo.clear();
            arrived.push_back(std::move(*a));
        }
    };
    const auto take = [&](QList<CardDav::Card>&& cards) {
        for (CardDav::Card& card : cards)
            takeOne(std::move(card));
    };
    QStringList rest = listing.changed;
    const qsizetype book = std::max(qsizetype(state.cards.size()), listing.present.size());
    if (listing.changed.size() >= kFetchAllFrom && listing.changed.size() * 2 >= book) {
        // Most of the book (a first sync): one query for all of it, then what it lacked.
        const QSet<QString> wanted(listing.changed.cbegin(), listing.changed.cend());
        if (client.FetchAll(link.book, [&](CardDav::Card&& card) {
                if (wanted.contains(card.url))
                    takeOne(std::move(card));
            })) {
            step(int(fetched.size()));
            rest.removeIf([&](const QString& url) { return fetched.contains(url); });
        }
    }
    for (qsizetype from = 0; from < rest.size() && !report.cancelled; from += kFetchBatch) {
        const QStringList part = rest.mid(from, kFetchBatch);
        take(client.Fetch(link.book, part));
        step(int(part.size()));
    }
    if (!report.cancelled) // a card we knew and asked for again is gone when none came
        for (const Known& k : state.cards)
            if (k.etag.isEmpty() && !fetched.contains(k.url) && listing.changed.contains(k.url))
                listing.gone.insert(k.url);

    // A server that lost its cards (reset, or another account) must not empty the group.
    qsizetype removing = 0;
    for (const Known& k : state.cards)
        if (listing.gone.contains(k.url) && before.Find(k.record))
            ++removing;
    if (ManyRemovals(removing, qsizetype(before.records.size()))) {
        const QString question =
            QStringLiteral("The address book \"%1\" no longer has %2 of the %3 contacts of \"%4\" "
                           "that were synced before. The server may have been reset, or this is "
                           "another account.\n\nRemove them here too? (Undo brings them back.)")
                .arg(report.book)
                .arg(removing)
                .arg(before.records.size())
                .arg(link.group);
        if (!ask || !ask(question))
            throw RolvikError(QStringLiteral("The address book \"%1\" no longer has %2 of the %3 "
                                             "contacts of \"%4\" that were synced before, so "
                                             "nothing was synced: no record was removed and "
                                             "nothing was sent. If they were removed there on "
                                             "purpose, sync again and allow it.")
                                  .arg(report.book)
                                  .arg(removing)
                                  .arg(before.records.size())
                                  .arg(link.group));
    }

    // The server's changes land here as one change of the group, planned on the group as it
    // is under its lock, so that nothing saved meanwhile is overwritten; then the state says so.
    Group group;
    {
        const FileSystem::FolderLock lock(paths.MyIdFolder());
        group = ReadGroup(paths, link.group, KnownUids(state));
        const Plan plan = Reconcile(state, group, arrived, listing.gone, report);
        if (!plan.writes.empty() || !plan.erase.isEmpty())
            Records::Apply(paths, link.group, QStringLiteral("sync"),
                           QStringLiteral("Synced with %1").arg(report.book), plan.writes,
                           plan.erase);
        group = ReadGroup(paths, link.group, KnownUids(state));
        for (Known& k : state.cards) {
            const QString folded = k.record.toCaseFolded();
            if (plan.agreed.contains(folded))
                if (const Local* local = group.Find(k.record))
                    Agree(k, *local, plan.bases.value(folded));
        }
        save();
    }

    // What changed here goes to the server.
    const std::vector<Send> sends =
        Outgoing(state, group, link.book, listing.present,
                 [&](const QString& url) { return client.IsOnServer(url); });
    QSet<QString> wrote, removed; // our own writes, to tell them from anyone else's
    std::vector<size_t> dropped;
    int sinceSave = 0;
    for (const Send& s : sends) {
        if (report.cancelled)
            break;
        if (s.kind == Send::Remove) {
            const Known& k = state.cards[s.known];
            const CardDav::Written w = client.Delete(k.url, k.etag);
            if (w.Ok() || w.status == 404) {
                report.deletedThere << k.record;
                removed.insert(k.url);
                dropped.push_back(s.known);
            } else if (w.status == 412) {
                // Changed there since: the card is new to the next sync, which brings it back.
                report.conflicts << QStringLiteral("%1 was removed here but changed on the "
                                                   "server: the next sync brings it back.")
                                        .arg(k.record);
                dropped.push_back(s.known);
            } else {
                report.refused << QStringLiteral("%1 (removing it): %2").arg(k.record, w.reason);
            }
        } else {
            const Local& local = group.records[s.local];
            const bool change = s.kind == Send::Change;
            const CardDav::Written w =
                client.Put(s.url, CardOf(local), change ? state.cards[s.known].etag : QByteArray());
            if (w.Ok()) {
                if (!change)
                    state.cards.push_back({s.url, {}, local.uid, local.record});
                Known& k = change ? state.cards[s.known] : state.cards.back();
                k.etag = w.etag; // none: the server changed what we sent, and is asked below
                k.uid = local.uid;
                Agree(k, local, TextCardOf(local));
                wrote.insert(s.url);
                report.sent << local.record;
            } else if (w.status == 412 && change) {
                // The card changed there meanwhile: the next sync fetches it and merges.
                state.cards[s.known].etag.clear();
                report.conflicts << QStringLiteral("%1 changed on the server during this sync: "
                                                   "the next sync merges the two versions.")
                                        .arg(local.record);
            } else if (w.status == 412) {
                report.conflicts << QStringLiteral("%1: a card is already at %2; the next sync "
                                                   "matches them.")
                                        .arg(local.record, s.url);
            } else {
                report.refused << QStringLiteral("%1: %2").arg(local.record, w.reason);
            }
            step(1);
        }
        if (++sinceSave >= kSaveEvery) {
            save();
            sinceSave = 0;
        }
    }
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (size_t i : dropped)
        state.cards.erase(state.cards.begin() + qsizetype(i));

    // A card stored without an ETag in the answer was changed by the server: fetched once, it
    // is ours when it holds what we sent.
    QHash<QString, size_t> knownAt;
    for (size_t i = 0; i < state.cards.size(); ++i)
        knownAt.insert(state.cards[i].url, i);
    QStringList unknown;
    for (const QString& url : wrote)
        if (state.cards[knownAt.value(url)].etag.isEmpty())
            unknown << url;
    if (!unknown.isEmpty() && !report.cancelled)
        for (const CardDav::Card& card : client.Fetch(link.book, unknown)) {
            const auto at = knownAt.find(card.url);
            if (at == knownAt.end())
                continue;
            Known& k = state.cards[*at];
            if (SameContact(k.card, WithoutPhoto(card.data))) {
                k.etag = card.etag;
                k.card = WithoutPhoto(card.data);
            }
        }

    // The token after our own writes, so that the next sync reads every change against them
    // (a card made here and removed elsewhere is no change between two tokens that both lack
    // it). Taken only when all it adds is ours; else, or when the server does not answer, the
    // next sync lists from the old one.
    if (!report.cancelled && !listing.token.isEmpty() && !(wrote.isEmpty() && removed.isEmpty())) {
        save();
        try {
            if (const auto after = AllChanges(client, link.book, listing.token)) {
                bool foreign = false;
                for (const CardDav::Member& m : after->members) {
                    const auto at = knownAt.find(m.url);
                    foreign = foreign || (m.gone ? !removed.contains(m.url)
                                                 : !wrote.contains(m.url) || at == knownAt.end() ||
                                                       state.cards[*at].etag != m.etag);
                }
                if (!foreign)
                    listing.token = after->token;
            }
        } catch (const RolvikError& e) {
            if (report.cancelled)
                throw;
            report.notes << QStringLiteral("The server did not list our own changes (%1); the "
                                           "next sync reads them again.")
                                .arg(e.message());
        }
    }
    // The token only once everything it covers is done: a sync cut short lists the same
    // changes again, and the ETags kept make them no change.
    if (!report.cancelled)
        state.token = listing.token;
    save();
    report.requests = client.Requests() - requestsBefore;
    return report;
}

} // namespace

Report Run(const DataPaths& paths, const SyncLinks::Link& link, CardDav::Client& client,
           const Progress& progress, const Ask& ask)
{
    // One sync of a link at a time: two would each save a state that misses the other's work.
    const QString stateFile = SyncLinks::StateFile(paths, link.id);
    QDir().mkpath(QFileInfo(stateFile).path());
    const FileSystem::FileLock running(stateFile + QStringLiteral(".lock"));
    if (!running.Held())
        throw RolvikError(QStringLiteral("The group \"%1\" is being synced already (in this or "
                                         "another window); this sync was not started.")
                              .arg(link.group));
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
        return RunSteps(paths, link, client, progress, ask, report, done, total);
    } catch (const RolvikError&) {
        // A request stopped by Cancel: what was done stays done, as after any stop part way.
        if (report.cancelled)
            return report;
        throw;
    }
}

} // namespace Sync
