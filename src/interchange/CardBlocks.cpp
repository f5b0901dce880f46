#include "interchange/CardBlocks.h"

#include "core/Error.h"
#include "interchange/VCardPlain.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

#include <string_view>

namespace CardBlocks
{

namespace
{

// Where a block may end at or after `from`: just after a line "END:VCARD" that the line
// "BEGIN:VCARD" follows. The line before it must not end in "=", a quoted-printable soft break
// that would make "END:VCARD" part of its value. -1 when there is none in the bytes yet.
qsizetype PlaceToCut(std::string_view bytes, qsizetype from)
{
    constexpr std::string_view kEnd = "\nEND:VCARD";
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    for (size_t at = size_t(std::max<qsizetype>(from - 1, 0));
         (at = bytes.find(kEnd, at)) != bytes.npos; ++at) {
        size_t next = at + kEnd.size();
        if (bytes.substr(next, 2) == "\r\n")
            next += 2;
        else if (bytes.substr(next, 1) == "\n")
            next += 1;
        else
            continue;
        if (bytes.size() < next + kBegin.size())
            return -1; // the line after it is not here yet
        if (bytes.substr(next, kBegin.size()) != kBegin)
            continue;
        size_t before = at;
        while (before > 0 && bytes[before - 1] == '\r')
            --before;
        if (before > 0 && bytes[before - 1] == '=')
            continue;
        return qsizetype(next);
    }
    return -1;
}

// A card the reader handed over, kept: its text copied at its own size, so that the reader's
// buffer is not shared and keeps its memory for the next card.
VCard::RawCard Kept(const VCard::RawCard& card)
{
    return {QByteArray(card.text.constData(), card.text.size()), card.lines, card.line};
}

// The short way for each card it can take.
CardsRead ReadPlainCards(std::vector<VCard::RawCard> raw)
{
    CardsRead block;
    block.plain.resize(raw.size());
    VCard::PlainCard plain;
    for (size_t c = 0; c < raw.size(); ++c)
        if (VCard::ReadPlainCard(raw[c], plain))
            block.plain[c] = PlainOfCard{plain.recordName, plain.entries.toByteArray()};
    block.raw = std::move(raw);
    return block;
}

} // namespace

CardsRead ReadBlock(const QByteArray& bytes)
{
    std::vector<VCard::RawCard> raw;
    int lines = 0;
    try {
        lines = VCard::ForEachRawCard(
            bytes, [&raw](const VCard::RawCard& card) { raw.push_back(Kept(card)); });
    } catch (const RolvikError&) {
        CardsRead refused;
        refused.refused = true;
        return refused;
    }
    CardsRead block = ReadPlainCards(std::move(raw));
    block.lines = lines;
    return block;
}

void Cut(QIODevice& in, const std::function<void(QByteArray&&)>& push, qsizetype size)
{
    constexpr qsizetype kRead = qsizetype(4) << 20;
    constexpr qsizetype kLongest = qsizetype(64) << 20;
    QByteArray buffer;
    qsizetype held = 0; // bytes of buffer read and not yet handed over
    bool pushed = false;
    for (bool ended = false; !ended;) {
        buffer.resize(held + kRead);
        const qint64 got = in.read(buffer.data() + held, kRead);
        if (got < 0)
            throw RolvikError(
                QStringLiteral("The file could not be read: %1").arg(in.errorString()));
        held += qsizetype(got);
        ended = got == 0;
        const std::string_view bytes(buffer.constData(), size_t(held));
        qsizetype from = 0;
        for (qsizetype cut; (cut = PlaceToCut(bytes, from + size)) >= 0; from = cut) {
            push(QByteArray(buffer.constData() + from, cut - from));
            pushed = true;
        }
        if (ended) {
            // An empty file too is a block: its reader tells what it lacks.
            if (from < held || !pushed)
                push(QByteArray(buffer.constData() + from, held - from));
            break;
        }
        if (held - from > kLongest)
            throw NoPlaceToCut();
        std::memmove(buffer.data(), buffer.constData() + from, size_t(held - from));
        held -= from;
    }
}

} // namespace CardBlocks
