/*
 * Turns history entries into the text of a group's log and back. Serialized writes one entry for
 * appending, Parse walks a whole log and hands each "#change" line to ParseEntry, and Rewritten
 * copies chosen entries into a new, shorter log. An entry's "#end" line repeats its number and
 * names the offset where the entry starts, so an entry counts only in its own place. It also holds
 * a running total, from which Parse works out each entry's weight. The offsets in a Stored mean
 * something only together with the bytes it was parsed from.
 */
#include "book/HistoryLog.h"

#include "core/Error.h"
#include "core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace History
{

namespace
{

// The five numbers stand in the order ParseId reads them back, with no space among them, since
// "#after" puts a path behind the identity.
QString IdText(const std::optional<FileSystem::FileId>& id)
{
    if (!id)
        return QStringLiteral("absent");
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(id->device)
        .arg(id->inode)
        .arg(id->size)
        .arg(id->mtimeSec)
        .arg(id->mtimeNsec);
}

// On false, `id` may already hold half-read numbers, so the caller has to drop the entry.
bool ParseId(const QString& text, std::optional<FileSystem::FileId>& id)
{
    if (text == QLatin1String("absent")) {
        id.reset();
        return true;
    }
    const QStringList p = text.split(QLatin1Char(':'));
    if (p.size() != 5)
        return false;
    bool ok[5];
    id = FileSystem::FileId{p[0].toULongLong(&ok[0]), p[1].toULongLong(&ok[1]),
                            p[2].toLongLong(&ok[2]), p[3].toLongLong(&ok[3]),
                            p[4].toLongLong(&ok[4])};
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

// Returns the line without its newline and moves `at` past it. A last line with no newline is not
// taken: `at` becomes -1. Callers test `at`, since an empty result may also be an empty line.
QByteArray Line(const QByteArray& bytes, qint64& at)
{
    const qint64 nl = bytes.indexOf('\n', at);
    if (nl < 0) {
        at = -1;
        return {};
    }
    QByteArray line = bytes.mid(at, nl - at);
    at = nl + 1;
    return line;
}

// Skips `words` words and keeps the remainder with its spaces: for "#section 12 Mia Strand" and 2,
// `at` goes 0, 9, 12 and "Mia Strand" is left. A line with too few spaces gives a null string.
QString Rest(const QByteArray& line, int words)
{
    qsizetype at = 0;
    for (int i = 0; i < words && at >= 0; ++i) {
        at = line.indexOf(' ', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? QString() : QString::fromUtf8(line.mid(at));
}

} // namespace

namespace
{

// Speaks for `content` alone: a Held that has just an `id` would come out as "absent" too, so
// Serialized looks for the `id` first.
QByteArray HeldText(const Held& held)
{
    return held.content ? held.content->ToText() : QByteArray("absent");
}

bool ParseHeld(const QByteArray& text, Held& held)
{
    held.known = true;
    if (text == "absent") {
        held.content.reset();
        return true;
    }
    held.content = FileSystem::Content::FromText(text);
    return held.content.has_value();
}

// `at` must not lie beyond the end of `bytes`, as sliced() requires.
bool StartsAt(const QByteArray& bytes, qint64 at, const char* word)
{
    return QByteArrayView(bytes).sliced(at).startsWith(word);
}

// One entry from its "#change" line at `at` to its "#end" line (and "#done" when there is
// one); `at` moves past it. Nothing when the entry is not whole and sound: the caller then
// looks for the next one.
std::optional<Stored> ParseEntry(const QByteArray& bytes, qint64& at)
{
    Stored s;
    s.start = at;
    QByteArray line = Line(bytes, at);
    const QList<QByteArray> head = line.split(' ');
    if (at < 0 || head.size() < 4 || head[0] != "#change")
        return std::nullopt;
    Entry& e = s.entry;
    bool seqOk = false;
    e.seq = head[1].toULongLong(&seqOk);
    e.time = QDateTime::fromString(QString::fromLatin1(head[2]), Qt::ISODateWithMs);
    e.kind = QString::fromUtf8(head[3]);
    if (!seqOk || e.seq == 0 || !e.time.isValid())
        return std::nullopt;
    for (;;) {
        const qint64 lineAt = at;
        line = Line(bytes, at);
        if (at < 0)
            return std::nullopt;
        // A line without a space, such as "#created", is a word by itself.
        const QByteArray word = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' '));
        if (word == "#what") {
            e.what = Rest(line, 1);
        } else if (word == "#record") {
            e.records << Rest(line, 1);
        } else if (word == "#undoes") {
            e.undoes = line.mid(8).toULongLong();
        } else if (word == "#created") {
            e.created = true;
        } else if (word == "#brought-back") {
            e.broughtBack = true;
        } else if (word == "#renamed-from") {
            e.renamedFrom = Rest(line, 1);
        } else if (word == "#renamed-to") {
            e.renamedTo = Rest(line, 1);
        } else if (word == "#group-file") {
            e.groupFile = Rest(line, 1);
        } else if (word == "#group-photos") {
            e.groupPhotos = Rest(line, 1);
        } else if (word == "#photo") {
            // The kept name comes before the record because a record may contain spaces; "-"
            // stands for a record that had no photo.
            const QString kept = Rest(line, 1).section(QLatin1Char(' '), 0, 0);
            e.photos.push_back({Rest(line, 2), kept == QLatin1String("-") ? QString() : kept});
        } else if (word == "#section") {
            bool ok = false;
            const qint64 length = line.split(' ').value(1).toLongLong(&ok);
            // The text is taken by its byte count, so a line in it that looks like "#end" is not
            // read as one. With `at` 100 and length 20 the text is bytes 100 to 119, byte 120 must
            // be the newline, and reading goes on at 121.
            if (!ok || length < 0 || at + length + 1 > bytes.size() || bytes[at + length] != '\n')
                return std::nullopt;
            e.sections.push_back({Rest(line, 2), bytes.mid(at, length), {}});
            // "#in-place" and "#follows" belong to the section read last; ahead of any section
            // they fall through to the last branch and the entry is refused.
            at += length + 1;
        } else if (word == "#in-place" && !e.sections.empty()) {
            e.sections.back().inPlace = true;
        } else if (word == "#follows" && !e.sections.empty()) {
            e.sections.back().follows = Rest(line, 1);
        } else if (word == "#before") {
            if (!ParseHeld(line.mid(8), e.before))
                return std::nullopt;
        } else if (word == "#before-id") {
            e.before.known = true;
            // "absent" parses but is refused here: this line is written only when there is an
            // identity to name.
            if (!ParseId(line.mid(11), e.before.id) || !e.before.id)
                return std::nullopt;
        } else if (word == "#after-content") {
            if (!ParseHeld(line.mid(15), e.afterContent))
                return std::nullopt;
        } else if (word == "#after") {
            const QString rest = Rest(line, 1);
            if (!ParseId(rest.section(QLatin1Char(' '), 0, 0), e.after))
                return std::nullopt;
            e.afterPath = rest.section(QLatin1Char(' '), 1);
        } else if (word == "#end") {
            const QList<QByteArray> end = line.split(' ');
            // The offset must be where this entry was found. Bytes added or removed earlier in the
            // log therefore make the entries behind them unreadable until they are rewritten.
            if (end.size() != 4 || end[1].toULongLong() != e.seq || end[2].toLongLong() != s.start)
                return std::nullopt;
            s.total = end[3].toLongLong();
            s.endLine = lineAt;
            break;
        } else {
            // An unknown word refuses the whole entry, so a new kind of line in Serialized needs
            // its branch here too.
            return std::nullopt;
        }
    }
    // Files an entry keeps are its own, in its folder: a log edited to name any other file
    // is not followed there.
    const auto kept = [&e](const QString& name, const char* suffix) {
        // For entry 7, "7-1.jpg" passes as a photo while "6-1.jpg" or a name with a folder in it
        // does not.
        return name.isEmpty() ||
               QRegularExpression(QStringLiteral("^%1%2$").arg(e.seq).arg(QLatin1String(suffix)))
                   .match(name)
                   .hasMatch();
    };
    for (const PhotoWas& p : e.photos)
        if (!kept(p.kept, "-\\d+\\.jpg"))
            return std::nullopt;
    if (!kept(e.groupFile, "\\.dat") || !kept(e.groupPhotos, "\\.photos"))
        return std::nullopt;
    s.end = at;
    const qint64 doneAt = at;
    line = Line(bytes, at);
    // All three numbers must agree and the line must be complete; otherwise the entry stays not
    // done and `at` goes back to just behind "#end", where Parse looks for the next entry.
    if (at >= 0 && line == "#done " + QByteArray::number(e.seq) + ' ' +
                               QByteArray::number(s.start) + ' ' + QByteArray::number(s.total)) {
        s.done = true;
        s.end = at;
    } else {
        at = doneAt;
    }
    return s;
}

// What follows the last entry when it is no entry: half of one, as a writer killed while
// appending leaves it (no line of it ends the entry), or part of its "#done" line.
bool IsCutShort(const QByteArray& bytes, qint64 from)
{
    const QByteArrayView rest = QByteArrayView(bytes).sliced(from);
    if (!rest.contains('\n'))
        return true;
    // A tail that does have an "#end" line yet failed to parse was not cut short and counts as
    // damage.
    return rest.startsWith("#change ") && !rest.contains("\n#end ");
}

} // namespace

// `damaged` counts unreadable stretches, not entries: two bad entries in a row add one. `validEnd`
// stays behind the last readable entry, whatever follows it.
Parsed Parse(const QByteArray& bytes)
{
    Parsed parsed;
    qint64 at = 0;
    qint64 damageFrom = -1; // where the stretch that is no entry began
    while (at < bytes.size()) {
        const qint64 from = at;
        if (StartsAt(bytes, at, "#change ")) {
            // ParseEntry moves its position even when it fails, to -1 at worst, so it gets a copy.
            qint64 next = at;
            if (std::optional<Stored> s = ParseEntry(bytes, next)) {
                if (damageFrom >= 0)
                    ++parsed.damaged;
                damageFrom = -1;
                // Totals of 500 and 1200 give weights of 500 and 700. After a damaged stretch the
                // difference also takes in what was lost there; a total that went down gives 0.
                const qint64 previous = parsed.entries.empty() ? 0 : parsed.entries.back().total;
                s->entry.weight = std::max<qint64>(0, s->total - previous);
                parsed.entries.push_back(std::move(*s));
                at = next;
                parsed.validEnd = at;
                continue;
            }
        }
        if (damageFrom < 0)
            damageFrom = from;
        // Every entry starts a line with "#change": the next one stands on its own.
        const qint64 nl = bytes.indexOf("\n#change ", from);
        at = nl < 0 ? bytes.size() : nl + 1;
    }
    if (damageFrom >= 0 && !IsCutShort(bytes, damageFrom))
        ++parsed.damaged;
    return parsed;
}

// A missing log reads as an empty one, but a log that cannot be opened throws, so it is not
// mistaken for a group without history.
QByteArray ReadLog(const QString& log)
{
    QFile file(log);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw RolvikError(ErrorKind::Read, log, file.errorString());
    return file.readAll();
}

Parsed ParseFile(const QString& log)
{
    return Parse(ReadLog(log));
}

// `entries` must come from parsing these same `bytes`. Each one is written with a "#done" line
// whether it had one or not, so whatever is passed here counts as made from then on.
QByteArray Rewritten(const QByteArray& bytes, const std::vector<const Stored*>& entries)
{
    QByteArray out;
    qint64 running = 0;
    for (const Stored* s : entries) {
        const qint64 start = out.size();
        // The first line stays; only the numbers of "#end" and "#done" change with the place.
        running += s->entry.weight;
        const QByteArray numbers = QByteArray::number(s->entry.seq) + ' ' +
                                   QByteArray::number(start) + ' ' + QByteArray::number(running);
        out += QByteArrayView(bytes).sliced(s->start, s->endLine - s->start);
        out += "#end " + numbers + '\n' + "#done " + numbers + '\n';
    }
    return out;
}

// `start` must be the log's size at the moment of appending, or ParseEntry will refuse the entry.
// `total` receives the running total including this entry, which "#done" has to repeat.
QByteArray Serialized(const Entry& e, qint64 start, qint64 totalBefore, qint64& total)
{
    QByteArray out;
    out += "#change " + QByteArray::number(e.seq) + ' ' +
           e.time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + ' ' + e.kind.toUtf8() + '\n';
    out += "#what " + e.what.toUtf8() + '\n';
    for (const QString& r : e.records) { // an import of a large book names every record
        out += "#record ";
        TextCodec::AppendEncoded(out, r);
        out += '\n';
    }
    if (e.undoes)
        out += "#undoes " + QByteArray::number(e.undoes) + '\n';
    if (e.created)
        out += "#created\n";
    if (e.broughtBack)
        out += "#brought-back\n";
    if (!e.renamedFrom.isEmpty())
        out += "#renamed-from " + e.renamedFrom.toUtf8() + '\n';
    if (!e.renamedTo.isEmpty())
        out += "#renamed-to " + e.renamedTo.toUtf8() + '\n';
    if (!e.groupFile.isEmpty())
        out += "#group-file " + e.groupFile.toUtf8() + '\n';
    if (!e.groupPhotos.isEmpty())
        out += "#group-photos " + e.groupPhotos.toUtf8() + '\n';
    for (const PhotoWas& p : e.photos)
        out += "#photo " + (p.kept.isEmpty() ? QByteArray("-") : p.kept.toUtf8()) + ' ' +
               p.record.toUtf8() + '\n';
    for (const SectionWas& s : e.sections) {
        // The size is that of the text alone, in bytes; the newline added after it is what
        // ParseEntry checks for.
        out.append("#section ").append(QByteArray::number(s.text.size())).append(' ');
        TextCodec::AppendEncoded(out, s.name);
        out += '\n';
        out += s.text;
        out += '\n';
        if (s.inPlace)
            out += "#in-place\n";
        if (!s.follows.isEmpty())
            out += "#follows " + s.follows.toUtf8() + '\n';
    }
    if (e.before.known && e.before.id)
        out += "#before-id " + IdText(e.before.id).toLatin1() + '\n';
    else if (e.before.known)
        out += "#before " + HeldText(e.before) + '\n';
    if (e.afterContent.known)
        out += "#after-content " + HeldText(e.afterContent) + '\n';
    out += "#after " + IdText(e.after).toLatin1() + ' ' + e.afterPath.toUtf8() + '\n';
    // Here `weight` holds just the bytes of the kept files. With 1000 before, 400 bytes of text
    // and a photo of 2000, the total is 3400 and Parse later gives the entry a weight of 2400. The
    // "#end" line carries the total and is not counted in it.
    total = totalBefore + out.size() + e.weight;
    out += "#end " + QByteArray::number(e.seq) + ' ' + QByteArray::number(start) + ' ' +
           QByteArray::number(total) + '\n';
    return out;
}

} // namespace History
