// The vCard export: each group's records as cards, the plain ones straight from the group
// file's bytes on several threads, the others the long way.
#include "interchange/Interchange.h"

#include "book/DataPaths.h"
#include "book/Photo.h"
#include "book/Record.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Parallel.h"
#include "core/TextCodec.h"
#include "interchange/VCard.h"

#include <QBuffer>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <functional>

namespace Interchange
{

namespace
{

const QString kJpg = QStringLiteral(".jpg");

// Cards are gathered to about this size before they go to the file: few writes, little memory.
constexpr qsizetype kChunk = 1 << 20;

void Write(QIODevice& out, QByteArrayView bytes)
{
    if (!bytes.isEmpty() && out.write(bytes.data(), bytes.size()) != bytes.size())
        throw RolvikError(out.errorString());
}

void Flush(QByteArray& chunk, QIODevice& out)
{
    Write(out, chunk);
    chunk.clear(); // keeps its memory for the next chunk
}

// What the cards of a group are written from: the parse, the records asked for, their photos.
struct GroupCards {
    const IniSnapshot& file;
    const QString& group;
    const std::vector<int>& sections;
    const QStringList* only;
    const GroupPhotos& folder;
    const QSet<QString>& photos;
    VCard::Version version;

    QString Section(size_t n) const
    {
        return only ? (*only)[qsizetype(n)] : file.SectionName(sections[n]);
    }
    QByteArray Photo(const QString& section) const
    {
        if (photos.contains(section + kJpg))
            if (const auto path = folder.Existing(section))
                return Photos::ReadFile(*path);
        return {};
    }
};

// The cards of records [begin, end) that go from the file's bytes straight to their card (the
// plain ones, with nothing decoded), in one block; the others are left to the long way, which
// runs on one thread only, at their places in the block.
struct CardBlock {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, size_t>> longWay; // where in bytes, which record
};

CardBlock PlainCards(const GroupCards& g, size_t begin, size_t end)
{
    CardBlock block;
    block.bytes.reserve(qsizetype(end - begin) * 1024);
    for (size_t n = begin; n < end; ++n) {
        const int at = g.sections[n];
        VCard::PlainFields fields;
        QByteArrayView keptUid;
        if (at >= 0 && ReadRecordBytes(g.file, at, fields.text, fields.number, &keptUid)) {
            const QString section = g.Section(n);
            const QString uid =
                VCard::CardUid(g.group, section, TextCodec::Decode(keptUid.data(), keptUid.size()));
            const QByteArray name = section.toUtf8(), uidBytes = uid.toUtf8();
            fields.recordName = name;
            fields.uid = uidBytes;
            if (VCard::WritePlain(fields, g.Photo(section), g.version, block.bytes))
                continue;
        }
        block.longWay.emplace_back(block.bytes.size(), n);
    }
    return block;
}

// Writes the group's records (all of them, or those named in `only`) and gives their number.
// The plain cards are written a block at a time on several threads (Parallel::InOrder), and
// the blocks go to the file in order.
int WriteGroup(const DataPaths& paths, const QString& group, const QStringList* only,
               VCard::Version version, QIODevice& out, QStringList* leftOut, Progress* progress)
{
    const IniSnapshot file = IniFile(paths.GroupFile(group)).Snapshot();
    std::vector<int> sections;
    if (only) {
        for (const QString& name : *only)
            sections.push_back(file.IndexOf(name));
    } else {
        for (int i = 0; i < file.SectionCount(); ++i)
            if (file.IsListed(i))
                sections.push_back(i);
        if (progress)
            progress->SetTotal(progress->Total() + qint64(sections.size()));
    }
    // The photo folder resolved and listed once: most records of a large book have no photo to
    // look for.
    const GroupPhotos folder(paths, group);
    const QStringList listed =
        QDir(folder.Folder()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    const QSet<QString> photos(listed.cbegin(), listed.cend());
    const GroupCards cards{file, group, sections, only, folder, photos, version};
    const IniKey uidKey{QLatin1String(VCard::kUidKey)};
    QByteArray chunk;
    chunk.reserve(kChunk + kChunk / 4);
    const auto longWay = [&](size_t n) {
        const int at = sections[n];
        const QString section = cards.Section(n);
        const QString kept = at < 0 ? QString() : file.ReadString(at, uidKey, QString());
        QStringList lost;
        chunk += VCard::Write({section, at < 0 ? ContactRecord() : ReadRecord(file, at),
                               cards.Photo(section), VCard::CardUid(group, section, kept)},
                              version, leftOut ? &lost : nullptr);
        for (const QString& line : lost)
            *leftOut << QStringLiteral("%1: %2").arg(section, line);
    };
    const auto write = [&](const CardBlock& block, size_t begin, size_t end) {
        // Counted, and a Cancel seen, record by record, as the file would be written.
        for (size_t n = begin; progress && n < end; ++n) {
            progress->Check();
            progress->Add();
        }
        // A block's plain cards go to the file as they stand, not copied into the chunk,
        // which gathers the long way's cards between them.
        const auto plain = [&](QByteArrayView cards) {
            if (cards.isEmpty())
                return;
            Flush(chunk, out);
            Write(out, cards);
        };
        qsizetype from = 0;
        for (const auto& [offset, n] : block.longWay) {
            plain(QByteArrayView(block.bytes).sliced(from, offset - from));
            from = offset;
            longWay(n);
        }
        plain(QByteArrayView(block.bytes).sliced(from));
        if (chunk.size() >= kChunk)
            Flush(chunk, out);
    };
    constexpr size_t kBlock = 512;
    const auto range = [&](size_t b) {
        return std::pair(b * kBlock, std::min(sections.size(), (b + 1) * kBlock));
    };
    Parallel::InOrder((sections.size() + kBlock - 1) / kBlock,
                      [&cards, &range](size_t b) {
                          const auto [begin, end] = range(b);
                          return PlainCards(cards, begin, end);
                      },
                      [&](size_t b, const CardBlock& block) {
                          const auto [begin, end] = range(b);
                          write(block, begin, end);
                      });
    Flush(chunk, out);
    return static_cast<int>(sections.size());
}

QByteArray InMemory(const std::function<void(QIODevice&)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

} // namespace

int WriteVCardOfGroups(const DataPaths& paths, const QStringList& groups, VCard::Version version,
                       QIODevice& out, QStringList* leftOut, Progress* progress)
{
    int cards = 0;
    for (const QString& group : groups)
        cards += WriteGroup(paths, group, nullptr, version, out, leftOut, progress);
    return cards;
}

int WriteVCardOfRecords(const DataPaths& paths, const RecordRefs& records, VCard::Version version,
                        QIODevice& out, QStringList* leftOut, Progress* progress)
{
    if (progress)
        progress->SetTotal(records.size());
    int cards = 0;
    // Consecutive rows of one group share one read of its file.
    for (qsizetype i = 0; i < records.size();) {
        const QString& group = records[i].first;
        QStringList sections;
        for (; i < records.size() && records[i].first == group; ++i)
            sections << records[i].second;
        cards += WriteGroup(paths, group, &sections, version, out, leftOut, progress);
    }
    return cards;
}

QByteArray VCardOfGroups(const DataPaths& paths, const QStringList& groups, VCard::Version version)
{
    return InMemory([&](QIODevice& out) { WriteVCardOfGroups(paths, groups, version, out); });
}

QByteArray VCardOfRecords(const DataPaths& paths, const RecordRefs& records, VCard::Version version)
{
    return InMemory([&](QIODevice& out) { WriteVCardOfRecords(paths, records, version, out); });
}

} // namespace Interchange
