#pragma once

#include "interchange/VCard.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// A vCard file read as blocks of whole cards, side by side on several threads: the reading of
// its lines, which one pass cannot share out, is most of an import's time. A block is cut only
// where one pass over the file would end a card and begin the next, at a line "END:VCARD"
// followed by a line "BEGIN:VCARD" (no soft break before it), so each block reads as that pass
// reads it, its line numbers counted from its own start.
namespace CardBlocks
{

// What the short way made of a card this program wrote.
struct PlainOfCard {
    QString recordName;
    QByteArray entries;
};

// A block of cards as the file gives them, and what the short way made of each (none: the
// long way's).
struct CardsRead {
    std::vector<VCard::RawCard> raw;
    std::vector<std::optional<PlainOfCard>> plain;
    int lines = 0;        // the block's lines: where the next one's are counted from
    bool refused = false; // the reader refused the block
};

// A block's cards, read as one pass reads them; refused (nothing else) at any fault.
CardsRead ReadBlock(const QByteArray& bytes);

// Thrown by Cut when the file gives no place to cut within a long stretch (another writer's
// "end:vcard", a card of more than 64 MB): one pass reads it.
struct NoPlaceToCut {
};

// The file's bytes from where `in` stands, in blocks of about `size` bytes or more, each
// handed to push in order. What `in` fails to read throws RolvikError.
void Cut(QIODevice& in, const std::function<void(QByteArray&&)>& push,
         qsizetype size = qsizetype(512) << 10);

} // namespace CardBlocks
