// Arbitrary bytes through the vCard reader: cards or a clear error, never a crash or an overrun.
// Every card that becomes a record must come back unchanged through the writer and the reader:
// what Rolvik exports it can import whole: its 27 fields, and every line of its card that no
// field holds, in that round and the next. And the standard properties alone must carry every
// plain text the mapping gives them (a card read by another program has nothing else): read
// without Rolvik's exact copies, the card gives back the same texts.
#include "core/Error.h"
#include "interchange/CardBlocks.h"
#include "interchange/VCard.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

// Texts that a standard property (or one of Rolvik's own for keys no standard one holds) carries
// by itself. Tags, profile links, the birthday and the numbers are mapped, not copied.
const Field kCarried[] = {Field::Name,     Field::NName, Field::Occupation, Field::Company,
                          Field::PN,       Field::HPN,   Field::Fax,        Field::Address,
                          Field::Mail,     Field::Web,   Field::BP,         Field::Hobby,
                          Field::Ambition, Field::FFood, Field::FDrink};

// What the standard mapping keeps as it stands: no line break, NUL or half character, and no
// white space at either end.
bool Plain(const QString& text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0) || c.isSurrogate())
            return false;
    return text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace());
}

// The card without the exact copies of keys ("X-ROLVIK-<KEY>" where that is not also the
// key's own property) and without the record name.
VCard::Card WithoutExactCopies(VCard::Card card)
{
    card.properties.removeIf([](const VCard::Property& p) {
        if (p.name == QLatin1String("X-ROLVIK-RECORD"))
            return true;
        // Some of Rolvik's own properties share the exact copy's name (X-ROLVIK-HOBBY).
        if (VCard::IsOwnProperty(p.name))
            return false;
        for (const FieldEntry& f : RecordFields())
            if (p.name == QStringLiteral("X-ROLVIK-") + QString(f.key).toUpper())
                return true;
        return false;
    });
    return card;
}

bool SameCards(const QList<VCard::Card>& a, const QList<VCard::Card>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].line != b[i].line || a[i].properties.size() != b[i].properties.size())
            return false;
        for (qsizetype j = 0; j < a[i].properties.size(); ++j) {
            const VCard::Property& p = a[i].properties[j];
            const VCard::Property& q = b[i].properties[j];
            if (p.line != q.line || p.name != q.name || p.group != q.group ||
                p.params != q.params || p.value != q.value || p.binary != q.binary ||
                p.content != q.content)
                return false;
        }
    }
    return true;
}

bool SameFields(const ContactRecord& a, const ContactRecord& b)
{
    for (const FieldEntry& f : RecordFields())
        if (f.isNumber() ? a.Number(f.field) != b.Number(f.field)
                         : a.Text(f.field) != b.Text(f.field))
            return false;
    return true;
}

VCard::Imported ReadBack(const QByteArray& written)
{
    QList<VCard::Card> again;
    try {
        again = VCard::Parse(written);
    } catch (const RolvikError& e) {
        std::fprintf(stderr, "own card refused: %s\n%s\n", qPrintable(e.message()),
                     written.constData());
        std::abort();
    }
    if (again.size() != 1)
        std::abort();
    return VCard::FromCard(again[0]);
}

// What no field holds goes out as it came in: each such line of the card stands in the card
// written, unless the version written has no room for it (and the writer said so).
void KeepsWhatNoFieldHolds(const VCard::Imported& imported, const QByteArray& written,
                           const QStringList& leftOut)
{
    static const QStringList fielded = {
        "FN",  "N",   "NICKNAME", "GENDER",     "X-GENDER",        "BDAY",    "TEL", "EMAIL", "URL",
        "ADR", "ORG", "TITLE",    "CATEGORIES", "X-SOCIALPROFILE", "VERSION", "UID"};
    const QString unfolded = QString::fromUtf8(QByteArray(written).replace("\r\n ", ""))
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : imported.record.CardLines()) {
        const auto p = VCard::ParseLine(line);
        if (p && !fielded.contains(p->name) && !leftOut.contains(line) &&
            !unfolded.contains(QLatin1Char('\n') + line + QLatin1Char('\n'))) {
            std::fprintf(stderr, "the card line \"%s\" was lost:\n%s\n", qPrintable(line),
                         written.constData());
            std::abort();
        }
    }
}

// The reader's short way for cards this program wrote gives what its long way gives: the same
// record name and the same entries, byte for byte, where it takes the card at all.
void ShortWayReadsAsLongWay(const QByteArray& bytes)
{
    VCard::PlainCard plain;
    try {
        VCard::ForEachRawCard(bytes, [&plain](const VCard::RawCard& raw) {
            if (!VCard::ReadPlainCard(raw, plain))
                return;
            const VCard::Imported card = VCard::FromCard(VCard::ParseCard(raw));
            QByteArray entries;
            for (const auto& [key, value] : VCard::SectionEntries(card))
                entries += key.toUtf8() + '=' + value.toUtf8() + "\r\n";
            if (card.recordName != plain.recordName || entries != plain.entries ||
                !card.photo.isEmpty() || !card.unplaced.isEmpty()) {
                std::fprintf(stderr, "the short way read \"%s\"\n%s\nnot \"%s\"\n%s\n",
                             qPrintable(plain.recordName), plain.entries.constData(),
                             qPrintable(card.recordName), entries.constData());
                std::abort();
            }
        });
    } catch (const RolvikError&) {
    }
}

// Cut into blocks that are read side by side (as a large import reads a file): where every
// block reads, they give the cards one pass gives, their lines counted on from block to block;
// a file one pass refuses has a block refused (and the import then reads it in one pass).
void BlocksReadAsOnePass(const QByteArray& bytes, qsizetype size, const QList<VCard::Card>& cards,
                         const QString& refused)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    std::vector<QByteArray> blocks;
    try {
        CardBlocks::Cut(
            in, [&blocks](QByteArray&& block) { blocks.push_back(std::move(block)); }, size);
    } catch (const CardBlocks::NoPlaceToCut&) {
        return;
    }
    QList<VCard::Card> read;
    int lines = 0;
    for (const QByteArray& bytesOfBlock : blocks) {
        CardBlocks::CardsRead block = CardBlocks::ReadBlock(bytesOfBlock);
        if (block.refused)
            return;
        for (VCard::RawCard& raw : block.raw) {
            raw.line += lines;
            for (VCard::RawCard::Line& line : raw.lines)
                line.number += lines;
            read.push_back(VCard::ParseCard(raw));
        }
        lines += block.lines;
    }
    if (!refused.isEmpty() || !SameCards(read, cards)) {
        std::fprintf(stderr, "read in %zu blocks: %lld cards / one pass: %s\n", blocks.size(),
                     qlonglong(read.size()),
                     refused.isEmpty() ? qPrintable(QString::number(cards.size()) + " cards")
                                       : qPrintable(refused));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<VCard::Card> cards;
    QString refused;
    try {
        cards = VCard::Parse(bytes);
    } catch (const RolvikError& e) {
        refused = e.message();
    }
    // The file read in chunks (as an import reads it) gives the same cards or the same refusal,
    // wherever the chunks are cut.
    {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QList<VCard::Card> streamed;
        QString streamedRefusal;
        try {
            VCard::ForEachCard(
                in, [&streamed](VCard::Card&& c) { streamed.push_back(std::move(c)); },
                1 + (size ? data[size - 1] % 23 : 0));
        } catch (const RolvikError& e) {
            streamedRefusal = e.message();
        }
        if (streamedRefusal != refused || (refused.isEmpty() && !SameCards(streamed, cards))) {
            std::fprintf(stderr, "read in chunks: %s / whole: %s\n", qPrintable(streamedRefusal),
                         qPrintable(refused));
            std::abort();
        }
    }
    BlocksReadAsOnePass(bytes, 1 + (size ? data[0] % 97 : 0), cards, refused);
    if (!refused.isEmpty())
        return 0;
    ShortWayReadsAsLongWay(bytes);
    for (const VCard::Card& card : cards) {
        const VCard::Imported imported = VCard::FromCard(card);
        if (imported.recordName.isEmpty())
            continue;
        // Both versions the export writes, one for each half of the inputs.
        QStringList leftOut;
        const QByteArray written =
            VCard::Write({imported.recordName, imported.record, {}, imported.uid},
                         size % 2 ? VCard::Version::V3 : VCard::Version::V4, &leftOut);
        KeepsWhatNoFieldHolds(imported, written, leftOut);
        ShortWayReadsAsLongWay(written);
        // The writer's short way for plain records writes what its long way writes.
        if (written != VCard::WriteThrough({imported.recordName, imported.record, {}, imported.uid},
                                           size % 2 ? VCard::Version::V3 : VCard::Version::V4)) {
            std::fprintf(stderr, "the short way wrote otherwise:\n%s\n", written.constData());
            std::abort();
        }
        const VCard::Imported back = ReadBack(written);
        if (!SameFields(back.record, imported.record) || back.recordName != imported.recordName ||
            back.uid != imported.uid || !back.unplaced.isEmpty()) {
            std::fprintf(stderr, "round trip changed the record:\n%s\n", written.constData());
            std::abort();
        }
        const VCard::Version version = size % 2 ? VCard::Version::V3 : VCard::Version::V4;
        QStringList leftOutAgain;
        const QByteArray rewritten =
            VCard::Write({back.recordName, back.record, {}, back.uid}, version, &leftOutAgain);
        // And again: the record read back keeps its fields and its card's further lines.
        KeepsWhatNoFieldHolds(back, rewritten, leftOutAgain);
        if (!SameFields(ReadBack(rewritten).record, back.record)) {
            std::fprintf(stderr, "a second round trip changed the record:\n%s\n",
                         rewritten.constData());
            std::abort();
        }
        const QList<VCard::Card> again = VCard::Parse(written);
        const ContactRecord standard = VCard::FromCard(WithoutExactCopies(again[0])).record;
        for (const Field f : kCarried) {
            const QString text = imported.record.Text(f);
            if (f == Field::Name && text.isEmpty())
                continue; // the card's name is then the record's
            if ((f == Field::PN || f == Field::HPN || f == Field::Fax) &&
                text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                continue; // read as a tel: address
            if (Plain(text) && standard.Text(f) != text) {
                std::fprintf(stderr, "the standard property of %s says \"%s\", not \"%s\":\n%s\n",
                             Info(f).key.data(), qPrintable(standard.Text(f)), qPrintable(text),
                             written.constData());
                std::abort();
            }
        }
        for (const QByteArray& line : written.split('\n'))
            if (line.size() > 76) // 75 octets and the CR
                std::abort();
    }
    return 0;
}
