#include "Collation.h"

#include "TextCodec.h"

#include <QLocale>

#include <iterator>
#include <memory>
#include <string>

#include <unicode/ucol.h>

namespace Collation
{
namespace
{

struct CloseCollator {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// A collator serves one thread at a time, so each thread opens its own, for the locale in
// force when it first sorts. Secondary strength: accents count, letter case does not.
UCollator* ThreadCollator()
{
    thread_local const std::unique_ptr<UCollator, CloseCollator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = QLocale().collation().name().toLatin1();
        UCollator* c = ucol_open(locale.constData(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = ucol_open("", &status); // the root order, the same for every language
        }
        if (c)
            ucol_setStrength(c, UCOL_SECONDARY);
        return std::unique_ptr<UCollator, CloseCollator>(c);
    }();
    return collator.get();
}

void AppendCollationKey(const char16_t* text, qsizetype size, QByteArray& out)
{
    UCollator* collator = ThreadCollator();
    if (!collator || size > INT32_MAX) {
        out.append('\0'); // no collator: the folded bytes alone decide
        return;
    }
    const qsizetype start = out.size();
    // A key is rarely more than a few bytes a character; one retry at the size asked for.
    qsizetype room = 3 * size + 16;
    for (;;) {
        out.resize(start + room);
        const int32_t needed =
            ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text), int32_t(size),
                            reinterpret_cast<uint8_t*>(out.data() + start), int32_t(room));
        if (needed <= room) {
            // The key ends in its one 0 byte, which keeps a shorter key before a longer one.
            out.resize(start + (needed > 0 ? needed : 0));
            if (needed <= 0)
                out.append('\0');
            return;
        }
        room = needed;
    }
}

} // namespace

void AppendKeyOfFolded(const char* folded, qsizetype size, QByteArray& out)
{
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(folded[i]) < 0x80;
    if (ascii) {
        // Most names fit the stack; widening ASCII costs less than a decoder.
        char16_t shortName[128] = {};
        std::u16string longName;
        char16_t* wide = shortName;
        if (size > qsizetype(std::size(shortName))) {
            longName.resize(size_t(size));
            wide = longName.data();
        }
        for (qsizetype i = 0; i < size; ++i)
            wide[i] = static_cast<char16_t>(folded[i]);
        AppendCollationKey(wide, size, out);
    } else {
        const QString text = QString::fromUtf8(folded, size);
        AppendCollationKey(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out);
    }
    out.append(folded, size);
}

QByteArray NameKey(const QString& name)
{
    const QByteArray folded = TextCodec::FoldCase(name);
    QByteArray key;
    key.reserve(4 * folded.size() + 16);
    AppendKeyOfFolded(folded.constData(), folded.size(), key);
    return key;
}

} // namespace Collation
