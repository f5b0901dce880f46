#include "search/Duplicates.h"

#include "book/Fields.h"
#include "book/Record.h"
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

// A card line's property name (without its group) and value: "item1.TEL;TYPE=cell:+47 900".
std::pair<QString, QString> CardProperty(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    QString name = line.left(colon).section(QLatin1Char(';'), 0, 0);
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
    QString value = line.mid(colon + 1);
    value.remove(QLatin1Char('\\'));
    if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        value = value.mid(4);
    return {name, value};
}

Seen Read(const IniSnapshot& file, int section, const QString& group)
{
    Seen seen;
    seen.member = {group, file.SectionName(section)};
    file.ForEachEntry(section, [&seen](QByteArrayView key, QByteArrayView value) {
        const auto is = [&key](const char* name) {
            return key.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0;
        };
        if (value.isEmpty())
            return;
        if (is("Name")) {
            seen.name = Text(value);
        } else if (is("Mail")) {
            seen.mails << Text(value);
        } else if (is("PN") || is("HPN") || is("Fax")) {
            seen.phones << Text(value);
        } else if (is(kCardUidKey)) {
            seen.uid = Text(value);
        } else if (is("Year")) {
            seen.year = Text(value).toInt();
        } else if (is("Month")) {
            seen.month = Text(value).toInt();
        } else if (is("Date")) {
            seen.day = Text(value).toInt();
        } else if (is("Gen")) {
            seen.gen = Text(value).toInt();
        } else if (key.size() > 4 && key.first(4).compare("Card", Qt::CaseInsensitive) == 0) {
            const auto [property, text] = CardProperty(Text(value));
            if (property == QLatin1String("EMAIL"))
                seen.mails << text.trimmed();
            else if (property == QLatin1String("TEL"))
                seen.phones << text.trimmed();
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

std::vector<Candidate> Find(const DataPaths& paths, const QStringList& groups)
{
    std::vector<Seen> seen;
    for (const QString& group : groups) {
        const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
        for (int s = 0; s < file.SectionCount(); ++s)
            if (file.IsListed(s))
                seen.push_back(Read(file, s, group));
    }
    // Each key with the records that hold it, and how the reason names it.
    struct Key {
        std::vector<size_t> records;
        QString reason;
        bool strong;
    };
    QHash<QString, Key> keys;
    keys.reserve(qsizetype(seen.size() * 3));
    const auto add = [&keys](const QString& key, size_t record, const QString& reason,
                             bool strong) {
        if (key.isEmpty())
            return;
        Key& k = keys[key];
        if (k.records.empty()) {
            k.reason = reason;
            k.strong = strong;
        }
        if (k.records.empty() || k.records.back() != record)
            k.records.push_back(record);
    };
    // Phones are filed by their last six digits, and agree only by SamePhone.
    QHash<QString, std::vector<std::pair<size_t, QString>>> phones;
    for (size_t r = 0; r < seen.size(); ++r) {
        const Seen& s = seen[r];
        for (const QString& mail : s.mails)
            add(QStringLiteral("m:") + MailKey(mail), r, QStringLiteral("e-mail ") + mail, true);
        if (!s.uid.isEmpty())
            add(QStringLiteral("u:") + s.uid, r, QStringLiteral("UID ") + s.uid, true);
        if (const QString name = NameKey(s.name); !name.isEmpty())
            add(QStringLiteral("n:") + name, r, QStringLiteral("name ") + s.name, false);
        for (const QString& phone : s.phones)
            if (const QString key = PhoneKey(phone); !key.isEmpty())
                phones[key.right(6)].emplace_back(r, key);
    }
    for (auto it = phones.cbegin(); it != phones.cend(); ++it) {
        const auto& filed = it.value();
        for (size_t i = 0; i < filed.size(); ++i)
            for (size_t j = i + 1; j < filed.size(); ++j)
                if (filed[i].first != filed[j].first &&
                    SamePhone(filed[i].second, filed[j].second)) {
                    const Seen& a = seen[filed[i].first];
                    QString written;
                    for (const QString& p : a.phones)
                        if (PhoneKey(p) == filed[i].second)
                            written = p;
                    Key& k = keys[QStringLiteral("p:%1:%2").arg(filed[i].first).arg(i)];
                    k.reason = QStringLiteral("phone ") + written;
                    k.strong = true;
                    if (k.records.empty())
                        k.records.push_back(filed[i].first);
                    k.records.push_back(filed[j].first);
                }
    }

    Groups together(seen.size());
    for (const Key& k : keys)
        for (size_t i = 1; i < k.records.size(); ++i)
            together.Join(k.records[0], k.records[i]);
    std::map<size_t, Candidate> byRoot;
    std::map<size_t, std::vector<const Seen*>> membersOf;
    for (const Key& k : keys) {
        if (k.records.size() < 2)
            continue;
        Candidate& c = byRoot[together.Root(k.records[0])];
        if (!c.reasons.contains(k.reason))
            c.reasons << k.reason;
        c.strong = c.strong || k.strong;
    }
    for (size_t r = 0; r < seen.size(); ++r) {
        const auto it = byRoot.find(together.Root(r));
        if (it == byRoot.end())
            continue;
        it->second.members.push_back(seen[r].member);
        membersOf[it->first].push_back(&seen[r]);
    }
    std::vector<Candidate> out;
    for (auto& [root, c] : byRoot) {
        c.reasons.sort();
        c.clashes = Clashes(membersOf[root]);
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& a, const Candidate& b) { return a.strong > b.strong; });
    return out;
}

} // namespace Duplicates
