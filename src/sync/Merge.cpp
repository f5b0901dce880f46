#include "sync/Merge.h"

#include "core/Error.h"
#include "interchange/VCard.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Sync
{

namespace
{

using Lines = QList<VCard::Property>;

// Stamps a server or writer sets on its own; the card's frame; and what the caller merges.
bool Ignored(const QString& name)
{
    static const QSet<QString> ignored = {
        QStringLiteral("BEGIN"), QStringLiteral("END"),    QStringLiteral("VERSION"),
        QStringLiteral("REV"),   QStringLiteral("PRODID"), QStringLiteral("X-ROLVIK-RECORD"),
        QStringLiteral("PHOTO")};
    return ignored.contains(name);
}

// A property as a comparable text: case of names and of TYPE values, the order of parameters
// and of TYPE values, and folding make no difference.
QString Normal(const VCard::Property& p)
{
    QStringList params;
    for (const auto& [key, value] : p.params) {
        if (key == QLatin1String("TYPE"))
            continue;
        params << key + QLatin1Char('=') + value;
    }
    QStringList types = p.Types();
    types.sort();
    if (!types.isEmpty())
        params << QStringLiteral("TYPE=") + types.join(QLatin1Char(','));
    params.sort();
    return p.group.toLower() + QLatin1Char('.') + p.name + QLatin1Char(';') +
           params.join(QLatin1Char(';')) + QLatin1Char(':') +
           (p.hasBinary ? QString::fromLatin1(p.binary.toBase64()) : p.value);
}

struct Card {
    Lines lines;
    QHash<QString, QStringList> byName; // name -> normal texts, sorted
    QStringList names;                  // in the order they first appear
};

Card Read(const QByteArray& bytes)
{
    const QList<VCard::Card> parsed = VCard::Parse(bytes);
    if (parsed.size() != 1)
        throw RolvikError(QStringLiteral("not one card"));
    Card card;
    card.lines = parsed.front().properties;
    for (const VCard::Property& p : card.lines) {
        if (Ignored(p.name))
            continue;
        if (!card.byName.contains(p.name))
            card.names << p.name;
        card.byName[p.name] << Normal(p);
    }
    for (QStringList& texts : card.byName)
        texts.sort();
    return card;
}

// Whether every text of `part` is in `whole` (both sorted), as often.
bool Within(const QStringList& part, const QStringList& whole)
{
    return std::includes(whole.cbegin(), whole.cend(), part.cbegin(), part.cend());
}

QByteArray LineOf(const VCard::Property& p)
{
    return VCard::Fold(p.ContentLine().toUtf8()) + "\r\n";
}

} // namespace

Merged MergeCards(const MergeInput& in)
{
    Merged out;
    Card base, ourBase, ours, theirs, ourTheirs;
    try {
        base = Read(in.base);
        ourBase = Read(in.ourBase);
        ours = Read(in.ours);
        theirs = Read(in.theirs);
        ourTheirs = Read(in.ourTheirs);
    } catch (const RolvikError&) {
        out.clashes << QStringLiteral("the whole card");
        return out;
    }
    QStringList names = theirs.names;
    for (const QStringList* more : {&ours.names, &base.names, &ourBase.names})
        for (const QString& n : *more)
            if (!names.contains(n))
                names << n;

    // Per property: whose lines it takes, and which of ours are added to the server's.
    QSet<QString> takeOurs;
    QHash<QString, QSet<QString>> added; // name -> normal texts of ours to add
    for (const QString& n : names) {
        const QStringList& ob = ourBase.byName[n];
        const QStringList& o = ours.byName[n];
        const bool here = ob != o;
        const bool there = base.byName[n] != theirs.byName[n];
        if (!here)
            continue; // theirs, changed or not
        if (!there) {
            takeOurs.insert(n);
            continue;
        }
        const QStringList& ot = ourTheirs.byName[n];
        if (o == ot)
            continue; // the same change on both sides
        if (Within(ob, o) && Within(base.byName[n], theirs.byName[n])) {
            for (const QString& t : o)
                if (!ob.contains(t) && !ot.contains(t))
                    added[n].insert(t);
            continue;
        }
        out.clashes << n;
    }
    if (!out.clashes.isEmpty())
        return out;

    QByteArray card = "BEGIN:VCARD\r\n";
    QSet<QString> written;
    const auto writeOurs = [&](const QString& name) {
        for (const VCard::Property& p : ours.lines)
            if (p.name == name)
                card += LineOf(p);
        written.insert(name);
    };
    for (const VCard::Property& p : theirs.lines) {
        if (p.name == QLatin1String("BEGIN") || p.name == QLatin1String("END") ||
            p.name == QLatin1String("PHOTO"))
            continue;
        if (takeOurs.contains(p.name)) {
            if (!written.contains(p.name))
                writeOurs(p.name);
            continue;
        }
        card += LineOf(p);
    }
    for (const QString& n : ours.names)
        if (takeOurs.contains(n) && !written.contains(n))
            writeOurs(n);
    for (const VCard::Property& p : ours.lines)
        if (added.value(p.name).contains(Normal(p)))
            card += LineOf(p);
    card += "END:VCARD\r\n";
    out.card = card;
    return out;
}

bool SameContact(const QByteArray& a, const QByteArray& b)
{
    try {
        return Read(a).byName == Read(b).byName;
    } catch (const RolvikError&) {
        return false;
    }
}

} // namespace Sync
