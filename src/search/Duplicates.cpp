#include "search/Duplicates.h"

#include "book/Fields.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"
#include "search/SearchText.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>
#include <numeric>

namespace Duplicates
{

QString MailKey(const QString& mail)
{
    const QString m = mail.trimmed();
    return m.contains(QLatin1Char('@')) ? m.toCaseFolded() : QString();
}

QString NameKey(const QString& name)
{
    QByteArray folded = SearchText::Fold(name.simplified());
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return QString::fromUtf8(folded).simplified();
}

QString PhoneKey(const QString& phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c.isDigit())
            digits += QChar(u'0' + c.digitValue());
    const QString trimmed = phone.trimmed();
    QString key;
    if (trimmed.startsWith(QLatin1Char('+')))
        key = QLatin1Char('+') + digits;
    else if (digits.startsWith(QLatin1String("00")))
        key = QLatin1Char('+') + digits.mid(2);
    else if (digits.startsWith(QLatin1Char('0')))
        key = digits.mid(1); // the national trunk prefix
    else
        key = digits;
    // Fewer digits say too little (an extension, an emergency number).
    return key.size() - key.startsWith(QLatin1Char('+')) >= 6 ? key : QString();
}

bool SamePhone(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const bool ai = a.startsWith(QLatin1Char('+')), bi = b.startsWith(QLatin1Char('+'));
    if (ai == bi)
        return false;
    const QString& international = ai ? a : b;
    const QString& national = ai ? b : a;
    const qsizetype code = international.size() - 1 - national.size(); // the country code
    return code >= 1 && code <= 3 && international.endsWith(national);
}

namespace
{

// What one record says about who it is.
struct Seen {
    Member member;
    QString name;
    QStringList mails, phones;
    QString uid;
    int year = 0, month = -1, day = 0, gen = -1;
};

QString Text(QByteArrayView value)
{
    return TextCodec::Decode(value.data(), value.size()).trimmed();
}

Seen Read(const IniSnapshot& file, int section, const QString& group)
{
    Seen seen;
    seen.member = {group, file.SectionName(section)};
    file.ForEachEntry(section, [&seen](QByteArrayView key, QByteArrayView value) {
        if (value.isEmpty() || key.isEmpty())
            return;
        const auto is = [&key](QByteArrayView name) {
            return key.size() == name.size() && key.compare(name, Qt::CaseInsensitive) == 0;
        };
        const auto number = [&value] { return value.trimmed().toInt(); };
        // Most keys are told apart by their first letter alone.
        switch (key[0] | 0x20) {
        case 'n':
            if (is("Name"))
                seen.name = Text(value);
            break;
        case 'm':
            if (is("Mail"))
                seen.mails << Text(value);
            else if (is("Month"))
                seen.month = number();
            break;
        case 'p':
            if (is("PN"))
                seen.phones << Text(value);
            break;
        case 'h':
            if (is("HPN"))
                seen.phones << Text(value);
            break;
        case 'f':
            if (is("Fax"))
                seen.phones << Text(value);
            break;
        case 'u':
            if (is(kCardUidKey))
                seen.uid = Text(value);
            break;
        case 'y':
            if (is("Year"))
                seen.year = number();
            break;
        case 'd':
            if (is("Date"))
                seen.day = number();
            break;
        case 'g':
            if (is("Gen"))
                seen.gen = number();
            break;
        case 'c':
            if (key.size() > 4 && key.first(4).compare("Card", Qt::CaseInsensitive) == 0) {
                const auto [property, text] = CardLineProperty(Text(value));
                if (property == QLatin1String("EMAIL"))
                    seen.mails << text.trimmed();
                else if (property == QLatin1String("TEL"))
                    seen.phones << text.trimmed();
            }
            break;
        }
    });
    if (seen.name.isEmpty())
        seen.name = seen.member.record;
    return seen;
}

bool HasBirthday(const Seen& s)
{
    return s.month >= 0 && s.month < 12 && s.day >= 1 && s.day <= 31;
}

QString Birthday(const Seen& s)
{
    const QString day = QLocale::c().monthName(s.month + 1);
    return s.year > 0 ? QStringLiteral("%1 %2 %3").arg(s.day).arg(day).arg(s.year)
                      : QStringLiteral("%1 %2").arg(s.day).arg(day);
}

// The single-value fields on which the members disagree.
QStringList Clashes(const std::vector<const Seen*>& members)
{
    QStringList out;
    QStringList birthdays;
    for (const Seen* s : members)
        if (HasBirthday(*s) && !birthdays.contains(Birthday(*s)))
            birthdays << Birthday(*s);
    // A birthday with a year and the same one without it agree.
    if (birthdays.size() > 1) {
        bool differ = false;
        for (const Seen* a : members)
            for (const Seen* b : members)
                if (HasBirthday(*a) && HasBirthday(*b) &&
                    (a->month != b->month || a->day != b->day ||
                     (a->year > 0 && b->year > 0 && a->year != b->year)))
                    differ = true;
        if (differ)
            out << QStringLiteral("birth date ") + birthdays.join(QStringLiteral(" / "));
    }
    bool female = false, male = false;
    for (const Seen* s : members) {
        female = female || s->gen == 0;
        male = male || s->gen == 1;
    }
    if (female && male)
        out << QStringLiteral("gender");
    return out;
}

class Groups
{
  public:
    explicit Groups(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    size_t Root(size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void Join(size_t a, size_t b) { parent_[Root(a)] = Root(b); }

  private:
    std::vector<size_t> parent_;
};

} // namespace

namespace
{

// One value a record holds, by the hash of its key. Two different values with one 64-bit hash
// are a chance of about one in 10^9 in a book of a million values, and would only show the
// user a candidate to look at, never merge anything.
enum class Kind : quint8 { Mail, Uid, Name, Phone, PhoneWithoutCode };
struct Held {
    quint64 hash;
    quint32 record;
    Kind kind;
};

quint64 HashOf(Kind kind, QStringView key)
{
    // Both phone kinds share their hashes: a number without its country code is looked up
    // among the numbers written without one.
    const quint8 space = kind == Kind::PhoneWithoutCode ? quint8(Kind::Phone) : quint8(kind);
    return qHash(key, 0x9E3779B97F4A7C15ull) ^ (quint64(space) << 61);
}

// The keys of a record's values, with the kind of each.
template <typename Take> void KeysOf(const Seen& s, Take take)
{
    for (const QString& mail : s.mails)
        if (const QString key = MailKey(mail); !key.isEmpty())
            take(Kind::Mail, key, mail);
    if (!s.uid.isEmpty())
        take(Kind::Uid, s.uid, s.uid);
    if (const QString name = NameKey(s.name); !name.isEmpty())
        take(Kind::Name, name, s.name);
    for (const QString& phone : s.phones) {
        const QString key = PhoneKey(phone);
        if (key.isEmpty())
            continue;
        take(Kind::Phone, key, phone);
        // The number as it reads without a country code of one, two or three digits.
        if (key.startsWith(QLatin1Char('+')))
            for (int code = 1; code <= 3 && key.size() - 1 - code >= 6; ++code)
                take(Kind::PhoneWithoutCode, QStringView(key).sliced(1 + code), phone);
    }
}

QString Reason(Kind kind, const QString& written)
{
    switch (kind) {
    case Kind::Mail:
        return QStringLiteral("e-mail ") + written;
    case Kind::Uid:
        return QStringLiteral("UID ") + written;
    case Kind::Name:
        return QStringLiteral("name ") + written;
    case Kind::Phone:
    case Kind::PhoneWithoutCode:
        break;
    }
    return QStringLiteral("phone ") + written;
}

} // namespace

std::vector<Candidate> Find(const DataPaths& paths, const QStringList& groups, Progress* progress)
{
    std::vector<Seen> seen;
    Records::ForEachRecord(paths, groups, progress,
                           [&seen](const QString& group, const IniSnapshot& file, int s) {
                               seen.push_back(Read(file, s, group));
                           });
    // A Cancel is seen every few thousand steps of each pass below too.
    const auto checkpoint = [progress](size_t i) {
        if (progress && i % 4096 == 0)
            progress->Check();
    };
    // Every value by its hash, sorted: the records that share one stand side by side.
    std::vector<Held> held;
    held.reserve(seen.size() * 4);
    for (size_t r = 0; r < seen.size(); ++r, checkpoint(r))
        KeysOf(seen[r], [&](Kind kind, QStringView key, const QString&) {
            held.push_back({HashOf(kind, key), quint32(r), kind});
        });
    std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
    });

    // The runs of one value held by two records or more, and not by too many to say who
    // someone is (a switchboard, a family's e-mail address, a common name): it never chains
    // people together.
    struct Run {
        std::vector<quint32> records;
        Kind kind;
        quint64 hash;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < held.size();) {
        checkpoint(runs.size() + 1);
        size_t j = i;
        bool written = false; // a number without a code matches only one written without one
        std::vector<quint32> records;
        for (; j < held.size() && held[j].hash == held[i].hash; ++j) {
            written = written || held[j].kind != Kind::PhoneWithoutCode;
            if (records.empty() || records.back() != held[j].record)
                records.push_back(held[j].record);
        }
        if (written && records.size() >= 2 && records.size() <= size_t(kMostHolders)) {
            Kind kind = held[i].kind;
            if (kind == Kind::PhoneWithoutCode)
                kind = Kind::Phone;
            runs.push_back({std::move(records), kind, held[i].hash});
        }
        i = j;
    }
    // The value as the first of its records writes it.
    const auto reasonOf = [&seen](const Run& run) {
        QString written;
        KeysOf(seen[run.records.front()], [&](Kind kind, QStringView key, const QString& text) {
            if (written.isEmpty() && HashOf(kind, key) == run.hash)
                written = text;
        });
        return Reason(run.kind, written);
    };

    // Records that share a strong value are one candidate, however many they share; a name
    // alone makes a weak candidate of its own, unless one candidate holds all who bear it.
    Groups together(seen.size());
    for (const Run& run : runs)
        if (run.kind != Kind::Name)
            for (size_t i = 1; i < run.records.size(); ++i)
                together.Join(run.records[0], run.records[i]);
    std::map<size_t, Candidate> byRoot;
    size_t step = 0;
    for (const Run& run : runs) {
        checkpoint(++step);
        if (run.kind == Kind::Name)
            continue;
        Candidate& c = byRoot[together.Root(run.records[0])];
        if (const QString reason = reasonOf(run); !c.reasons.contains(reason))
            c.reasons << reason;
        c.strong = true;
    }
    std::map<size_t, std::vector<const Seen*>> membersOf;
    for (size_t r = 0; r < seen.size(); ++r) {
        const auto it = byRoot.find(together.Root(r));
        if (it == byRoot.end())
            continue;
        it->second.members.push_back(seen[r].member);
        membersOf[it->first].push_back(&seen[r]);
    }
    for (auto& [root, c] : byRoot) {
        checkpoint(++step);
        c.clashes = Clashes(membersOf[root]);
    }
    std::vector<Candidate> out;
    for (const Run& run : runs) {
        checkpoint(++step);
        if (run.kind != Kind::Name)
            continue;
        const size_t root = together.Root(run.records[0]);
        const bool inOne = std::all_of(run.records.begin(), run.records.end(),
                                       [&](size_t r) { return together.Root(r) == root; });
        if (inOne && byRoot.count(root)) {
            if (const QString reason = reasonOf(run); !byRoot[root].reasons.contains(reason))
                byRoot[root].reasons << reason;
            continue;
        }
        Candidate weak;
        weak.reasons << reasonOf(run);
        std::vector<const Seen*> members;
        for (const quint32 r : run.records) {
            weak.members.push_back(seen[r].member);
            members.push_back(&seen[r]);
        }
        weak.clashes = Clashes(members);
        out.push_back(std::move(weak));
    }
    for (auto& [root, c] : byRoot) {
        c.reasons.sort();
        out.push_back(std::move(c));
    }
    // Strong ones first, then as their first records stand in the groups.
    std::vector<size_t> firstOf(out.size());
    {
        QHash<QString, size_t> order;
        order.reserve(qsizetype(seen.size()));
        for (size_t r = 0; r < seen.size(); ++r)
            order.insert(seen[r].member.group + QChar(0x1F) + seen[r].member.record, r);
        for (size_t i = 0; i < out.size(); ++i)
            firstOf[i] = order.value(out[i].members.front().group + QChar(0x1F) +
                                     out[i].members.front().record);
    }
    std::vector<size_t> order(out.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return out[a].strong != out[b].strong ? out[a].strong : firstOf[a] < firstOf[b];
    });
    std::vector<Candidate> sorted;
    sorted.reserve(out.size());
    for (const size_t i : order)
        sorted.push_back(std::move(out[i]));
    return sorted;
}

} // namespace Duplicates
