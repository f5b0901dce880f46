#include "interchange/Interchange.h"

#include "book/Groups.h"
#include "book/History.h"
#include "book/Photo.h"
#include "book/Record.h"
#include "book/Records.h"
#include "core/Error.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "core/Parallel.h"
#include "core/TextCodec.h"
#include "interchange/BirthdayCalendar.h"
#include "interchange/CardBlocks.h"
#include "interchange/RecordMerge.h"
#include "interchange/VCard.h"
#include "photo/PhotoDecoder.h"
#include "search/Duplicates.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace Interchange
{

namespace
{

const QString kJpg = QStringLiteral(".jpg");

// How many cards begin in [from, to) of the file (its "BEGIN:VCARD" lines), read in chunks.
size_t CountCardsIn(const QString& file, qint64 from, qint64 to)
{
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    constexpr qsizetype kCountChunk = qsizetype(4) << 20;
    constexpr qsizetype kCarried = qsizetype(kBegin.size()) - 1; // a word cut by the chunk's end
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(from))
        throw RolvikError(ErrorKind::Read, file, in.errorString());
    const qint64 end = to + kCarried; // where a card begun before `to` has its word whole
    QByteArray chunk(kCountChunk + kCarried, Qt::Uninitialized);
    size_t cards = 0;
    qint64 base = from; // where in the file chunk[0] stands
    qsizetype carried = 0;
    while (base + carried < end) {
        const qint64 got =
            in.read(chunk.data() + carried, std::min<qint64>(kCountChunk, end - base - carried));
        if (got < 0)
            throw RolvikError(ErrorKind::Read, file, in.errorString());
        const std::string_view view(chunk.constData(), size_t(carried + got));
        for (size_t at = 0; (at = view.find(kBegin, at)) != view.npos; at += kBegin.size())
            cards += base + qint64(at) < to;
        if (got == 0)
            break;
        carried = std::min<qsizetype>(qsizetype(view.size()), kCarried);
        std::memmove(chunk.data(), view.data() + view.size() - carried, size_t(carried));
        base += qint64(view.size()) - carried;
    }
    return cards;
}

// How many cards the file begins: a large one counted in parts side by side.
size_t CountCards(const QString& file, qint64 size)
{
    constexpr qint64 kPart = qint64(8) << 20;
    const size_t parts = std::clamp<size_t>(size_t(size / kPart), 1, Parallel::Threads());
    size_t cards = 0;
    Parallel::InOrder(
        parts,
        [&](size_t p) {
            return CountCardsIn(file, size * qint64(p) / qint64(parts),
                                size * qint64(p + 1) / qint64(parts));
        },
        [&cards](size_t, size_t part) { cards += part; });
    return cards;
}

// The group's records by what says who someone is: a card is one of them when it has its UID,
// or its name and one of its e-mail addresses or phone numbers.
class SameContacts
{
  public:
    explicit SameContacts(const IniSnapshot& file)
    {
        for (int s = 0; s < file.SectionCount(); ++s)
            if (file.IsListed(s))
                Add(file.SectionName(s), ReadRecord(file, s));
    }
    void Add(const QString& section, const ContactRecord& r)
    {
        const QString uid = r.KeptValue(QLatin1String(VCard::kUidKey));
        if (!uid.isEmpty())
            byUid_.insert(uid, section);
        const QString name = Duplicates::NameKey(r.Text(Field::Name));
        if (!name.isEmpty())
            byName_[name].push_back({section, Values(r)});
    }
    // The record the card is; empty for none.
    QString Find(const ContactRecord& card, const QString& uid) const
    {
        if (const auto it = byUid_.constFind(uid); !uid.isEmpty() && it != byUid_.cend())
            return *it;
        const auto named = byName_.constFind(Duplicates::NameKey(card.Text(Field::Name)));
        if (named == byName_.cend())
            return {};
        const Keys mine = Values(card);
        for (const auto& [section, theirs] : *named) {
            for (const QString& m : mine.mails)
                if (theirs.mails.contains(m))
                    return section;
            for (const QString& p : mine.phones)
                for (const QString& q : theirs.phones)
                    if (Duplicates::SamePhone(p, q))
                        return section;
        }
        return {};
    }

  private:
    struct Keys {
        QStringList mails, phones;
    };
    static Keys Values(const ContactRecord& r)
    {
        Keys k;
        if (const QString m = Duplicates::MailKey(r.Text(Field::Mail)); !m.isEmpty())
            k.mails << m;
        for (const Field f : {Field::PN, Field::HPN, Field::Fax})
            if (const QString p = Duplicates::PhoneKey(r.Text(f)); !p.isEmpty())
                k.phones << p;
        return k;
    }
    QHash<QString, QString> byUid_;
    QHash<QString, std::vector<std::pair<QString, Keys>>> byName_;
};

// The card merged into the record it is: the record's values stay, the card's fill what it
// lacks, and every other value of the card is kept with it (RecordMerge).
ContactRecord MergedInto(const ContactRecord& record, const VCard::Imported& card)
{
    ContactRecord incoming = card.record;
    if (!card.uid.isEmpty())
        incoming.SetKeptValue(QLatin1String(VCard::kUidKey), card.uid);
    const std::vector<RecordMerge::Source> sources = {{{}, {}, record, {}}, {{}, {}, incoming, {}}};
    std::array<int, kFieldCount> chosen{};
    const ContactRecord blank;
    for (const FieldEntry& f : RecordFields()) {
        const auto has = [&](const ContactRecord& r) {
            return f.isNumber() ? r.Number(f.field) != blank.Number(f.field)
                                : !r.Text(f.field).isEmpty();
        };
        chosen[size_t(f.field)] = has(record) ? 0 : has(incoming) ? 1 : -1;
    }
    return RecordMerge::Merged(sources, chosen);
}

} // namespace

QString FreeRecordName(QSet<QString>& taken, const QString& wanted, bool hasPhoto)
{
    const QString base = hasPhoto ? FileNames::MakeValid(wanted, kJpg) : wanted;
    QString name = base;
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = (hasPhoto ? FileNames::CutToBytes(base, FileNames::kMaxNameBytes -
                                                           (suffix + kJpg).toUtf8().size())
                         : base) +
               suffix;
    }
    taken.insert(name.toCaseFolded());
    return name;
}

QByteArray PhotoForRecord(const QByteArray& bytes, const QString& type, const QString& card)
{
    if (type == QLatin1String("bad"))
        throw RolvikError(QStringLiteral("The photo of %1 is not valid base64 data.").arg(card));
    if (bytes.startsWith("\xFF\xD8")) {
        Photos::DecodeForFrame(bytes, QStringLiteral("the photo of %1").arg(card));
        return bytes;
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw RolvikError(
            QStringLiteral("The photo of %1 is not a picture Rolvik can read.").arg(card));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", 92))
        throw RolvikError(
            QStringLiteral("The photo of %1 could not be turned into a JPEG.").arg(card));
    return jpeg;
}

QString ImportReport::Text() const
{
    QString out = QStringLiteral("%1 cards read into the group \"%2\": %3 records.\n")
                      .arg(cards)
                      .arg(group)
                      .arg(records.size());
    if (!merged.isEmpty()) {
        out += QStringLiteral("\nThese cards are contacts the group had already; each was merged "
                              "into its record (the record's values kept, the card's added where "
                              "it had none, every other value kept with it):\n\n");
        for (const Merged& m : merged)
            out += QStringLiteral("  Card %1, \"%2\", merged into \"%3\"\n")
                       .arg(m.number)
                       .arg(m.card, m.record);
    }
    if (!renamed.isEmpty()) {
        out += QStringLiteral("\nThese cards have a photo, and their names cannot be the name of "
                              "its file; they were saved under another name:\n\n");
        for (const Renamed& r : renamed)
            out += QStringLiteral("  Card %1, \"%2\", saved as \"%3\"\n")
                       .arg(r.number)
                       .arg(r.from, r.to);
    }
    if (unplaced.isEmpty())
        return out + (renamed.isEmpty() ? QString() : QStringLiteral("\n")) +
               QStringLiteral("Every property of every card found its place.\n");
    out += QStringLiteral("\nThese properties have no place in a record and were left out:\n");
    for (const Card& c : unplaced) {
        out += QStringLiteral("\nCard %1, saved as \"%2\":\n").arg(c.number).arg(c.record);
        for (const QString& p : c.unplaced)
            out += QStringLiteral("  %1\n").arg(p);
    }
    return out;
}

namespace
{

using CardBlocks::CardsRead;
using CardBlocks::PlainOfCard;

// A fault met in a block, or no place to cut the file into blocks: the import starts again
// and reads the file in one pass, which tells its fault where the file has it.
struct ReadInOnePass {
};

ImportReport ImportVCardReading(const DataPaths& paths, const QString& file, const QString& group,
                                Progress* progress, ImportOptions options, bool inBlocks)
{
    // Read twice (once to count the cards, once to take them), in chunks and blocks: a file of
    // any size comes in with only a few blocks of it in memory besides the group.
    QFile in(file);
    if (!QFileInfo::exists(file))
        throw RolvikError(QStringLiteral("The file \"%1\" does not exist.").arg(file));
    if (!in.open(QIODevice::ReadOnly))
        throw RolvikError(ErrorKind::Read, file, in.errorString());

    Groups::CheckMyID(paths); // a first import makes the data folder, as a first save does
    ImportReport report;
    report.group = group;
    const QString groupFile = paths.GroupFile(group);
    // Every card goes into one batch as it is read; the batch writes only once the whole file
    // has been read without fault, so a bad card anywhere leaves the group as it was.
    IniFile::Batch batch{IniFile(groupFile)};
    QSet<QString> taken;
    for (const QString& s : IniFile(groupFile).ReadSections())
        taken.insert(s.toCaseFolded());
    std::vector<std::pair<QString, QByteArray>> photos;
    // With mergeSame, the group's records as they stand, and those merged into so far.
    std::optional<SameContacts> same;
    std::optional<IniSnapshot> before;
    QHash<QString, ContactRecord> mergedSoFar;
    if (options.mergeSame) {
        before.emplace(IniFile(groupFile).Snapshot());
        same.emplace(*before);
    }
    {
        // Room for every card up front: a book of 100,000 would otherwise grow the batch's
        // tables step by step and hold twice their size while it does.
        const size_t cards = CountCards(file, in.size());
        if (progress)
            progress->SetTotal(progress->Total() + qint64(cards));
        batch.Reserve(cards);
        report.records.reserve(qsizetype(cards));
        taken.reserve(qsizetype(cards) + taken.size());
    }
    // Each card in the file's order: a card this program wrote (plain) goes straight from its
    // bytes into the group file; any other takes the long way, on this thread.
    const auto takeCard = [&](const VCard::RawCard& raw, const PlainOfCard* plain) {
        if (progress) {
            progress->Check();
            progress->Add();
        }
        if (plain) {
            const QString name = FreeRecordName(taken, plain->recordName, false);
            batch.WriteSectionText(name, plain->entries);
            ++report.cards;
            report.records << name;
            return;
        }
        const VCard::Card parsed = VCard::ParseCard(raw);
        VCard::Imported card = VCard::FromCard(parsed);
        const QString where =
            QStringLiteral("card %1 (line %2)").arg(report.cards + 1).arg(parsed.line);
        if (card.recordName.isEmpty())
            throw RolvikError(QStringLiteral("%1 has no name (no FN, N or EMAIL), so it cannot "
                                             "become a record. Nothing was imported.")
                                  .arg(where));
        if (same) {
            if (const QString into = same->Find(card.record, card.uid); !into.isEmpty()) {
                const ContactRecord now = mergedSoFar.contains(into) ? mergedSoFar.value(into)
                                                                     : ReadRecord(*before, into);
                const ContactRecord merged = MergedInto(now, card);
                mergedSoFar.insert(into, merged);
                batch.WriteSection(into, RecordEntries(merged));
                ++report.cards;
                report.merged.push_back({report.cards, card.recordName, into});
                // Its photo is the record's own when it has one; the card's photo goes in
                // only where the record has none.
                const bool photoComing =
                    std::any_of(photos.cbegin(), photos.cend(),
                                [&into](const auto& photo) { return photo.first == into; });
                if (!card.photo.isEmpty() && !photoComing && !paths.ExistingPhotoFile(group, into))
                    try {
                        photos.emplace_back(into,
                                            PhotoForRecord(card.photo, card.photoType, where));
                    } catch (const RolvikError&) {
                    }
                return;
            }
        }
        const bool hasPhoto = !card.photo.isEmpty() || card.photoType == QLatin1String("bad");
        // A photo is saved under its record's name, so that name must be a file name.
        const QString name = FreeRecordName(taken, card.recordName, hasPhoto);
        // One damaged photo costs its own card nothing but the photo, and the report says so.
        if (hasPhoto) {
            try {
                photos.emplace_back(name, PhotoForRecord(card.photo, card.photoType, where));
            } catch (const RolvikError& e) {
                card.unplaced << QStringLiteral("PHOTO (not saved): ") + e.message();
            }
        }
        if (hasPhoto && FileNames::MakeValid(card.recordName, kJpg) != card.recordName)
            report.renamed.push_back({report.cards + 1, card.recordName, name});
        // The card's UID stays with its record, so that exporting it again gives it back.
        batch.WriteSection(name, VCard::SectionEntries(card));
        ++report.cards;
        report.records << name;
        if (!card.unplaced.isEmpty())
            report.unplaced.push_back({report.cards, name, card.unplaced});
    };
    try {
        if (inBlocks && !same) {
            // The file is cut into blocks of whole cards on a thread of its own, the blocks are
            // read on several more, and the cards are taken here, in the file's order, their
            // lines counted from the file's start.
            int lines = 0;
            Parallel::Ordered<CardsRead> blocks([&](CardsRead& block) {
                if (block.refused)
                    throw ReadInOnePass();
                for (size_t c = 0; c < block.raw.size(); ++c) {
                    VCard::RawCard& raw = block.raw[c];
                    if (!block.plain[c]) {
                        raw.line += lines;
                        for (VCard::RawCard::Line& line : raw.lines)
                            line.number += lines;
                    }
                    takeCard(raw, block.plain[c] ? &*block.plain[c] : nullptr);
                }
                lines += block.lines;
            });
            const std::exception_ptr refused = Parallel::Feed<QByteArray>(
                [&in](const auto& push) { CardBlocks::Cut(in, push); },
                [&blocks](QByteArray&& bytes) {
                    blocks.Add([bytes = std::move(bytes)] { return CardBlocks::ReadBlock(bytes); });
                });
            blocks.Finish();
            if (refused)
                throw ReadInOnePass();
        } else {
            // One pass on this thread: what merging compares card by card, a file the blocks
            // could not read, and a book read on one thread.
            VCard::PlainCard plain;
            VCard::ForEachRawCard(in, [&](const VCard::RawCard& raw) {
                std::optional<PlainOfCard> read;
                if (!same && VCard::ReadPlainCard(raw, plain))
                    read = PlainOfCard{plain.recordName, plain.entries.toByteArray()};
                takeCard(raw, read ? &*read : nullptr);
            });
        }
    } catch (const RolvikError& e) {
        throw RolvikError(QStringLiteral("\"%1\": %2").arg(file, e.message()));
    }
    in.close();
    // What only the reading needed goes before the commit, which holds the group twice for a
    // moment (the batch, and the parse it makes of the file it wrote).
    taken = {};
    mergedSoFar = {};
    same.reset();
    if (progress)
        progress->Check(); // the last moment a Cancel leaves the group as it was
    // What the import replaces goes to the group's history first, so that it can be undone.
    std::optional<History::Change> history;
    if (History::CurrentLimits().enabled) {
        history.emplace(paths, group, QStringLiteral("import"),
                        QStringLiteral("Imported %1 records from %2")
                            .arg(report.cards)
                            .arg(QFileInfo(file).fileName()));
        history->KeepSections(batch);
        for (const auto& photo : photos)
            history->KeepPhoto(photo.first);
    }
    Records::AddWithPhotos(paths, group, photos, [&] {
        batch.Commit([&](const FileSystem::FileId& id) {
            if (history)
                history->Write(groupFile, id);
        });
    });
    if (history)
        history->Done();
    return report;
}

} // namespace

ImportReport ImportVCard(const DataPaths& paths, const QString& file, const QString& group,
                         Progress* progress, ImportOptions options)
{
    const qint64 done = progress ? progress->Done() : 0;
    const qint64 total = progress ? progress->Total() : 0;
    try {
        return ImportVCardReading(paths, file, group, progress, options, Parallel::Threads() > 1);
    } catch (const ReadInOnePass&) {
        if (progress) {
            progress->Add(done - progress->Done());
            progress->SetTotal(total);
        }
        return ImportVCardReading(paths, file, group, progress, options, false);
    }
}

int CountSameContacts(const DataPaths& paths, const QString& file, const QString& group,
                      Progress* progress)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw RolvikError(ErrorKind::Read, file, in.errorString());
    const SameContacts same(IniFile(paths.GroupFile(group)).Snapshot());
    int count = 0;
    try {
        VCard::ForEachCard(in, [&](VCard::Card&& parsed) {
            if (progress)
                progress->Check();
            const VCard::Imported card = VCard::FromCard(parsed);
            if (!same.Find(card.record, card.uid).isEmpty())
                ++count;
        });
    } catch (const RolvikError&) {
        return count; // the import itself says what is wrong with the file
    }
    return count;
}

std::vector<UpcomingBirthdays::Person> BirthdaysOf(const DataPaths& paths,
                                                   const QStringList& groups, Progress* progress)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    std::vector<UpcomingBirthdays::Person> people;
    Records::ForEachRecord(
        paths, groups, progress, [&people](const QString& group, const IniSnapshot& file, int s) {
            const ContactRecord r = ReadRecordFields(file, s);
            const int month = r.Number(Field::Month), day = r.Number(Field::Date);
            if (month < 0 || month > 11 || day < 1 || day > 31)
                return;
            const QString section = file.SectionName(s);
            const QString y = r.Text(Field::Year).trimmed();
            const QString name = r.Text(Field::Name).isEmpty() ? section : r.Text(Field::Name);
            people.push_back(
                {group, section, name, month + 1, day, year.match(y).hasMatch() ? y.toInt() : 0});
        });
    return people;
}

QByteArray BirthdaysOfGroups(const DataPaths& paths, const QStringList& groups,
                             const QDateTime& stamp, Progress* progress,
                             std::optional<int> remindDaysBefore)
{
    const std::vector<BirthdayEvent> people = BirthdaysOf(paths, groups, progress);
    return BirthdayCalendar(QList<BirthdayEvent>(people.begin(), people.end()), stamp,
                            remindDaysBefore);
}

} // namespace Interchange
