// Arbitrary bytes through the vCard reader: cards or a clear error, never a crash or an overrun.
// Every card that becomes a record must come back unchanged through the writer and the reader:
// what Rolvik exports it can import whole.
#include "export/VCard.h"
#include "store/Error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<VCard::Card> cards;
    try {
        cards = VCard::Parse(bytes);
    } catch (const RolvikError&) {
        return 0;
    }
    for (const VCard::Card& card : cards) {
        const VCard::Imported imported = VCard::FromCard(card);
        if (imported.recordName.isEmpty())
            continue;
        const QByteArray written = VCard::Write({imported.recordName, imported.record, {}});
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
        const VCard::Imported back = VCard::FromCard(again[0]);
        if (!(back.record == imported.record) || back.recordName != imported.recordName ||
            !back.unplaced.isEmpty()) {
            std::fprintf(stderr, "round trip changed the record:\n%s\n", written.constData());
            std::abort();
        }
        for (const QByteArray& line : written.split('\n'))
            if (line.size() > 76) // 75 octets and the CR
                std::abort();
    }
    return 0;
}
