#include "Collation.h"

#include "TextCodec.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/ucol.h>
#include <unicode/uset.h>

namespace Collation
{
namespace
{

struct CloseCollator {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// ICU's key of a text, appended to out; false without a collator.
bool AppendIcuKey(UCollator* collator, const char16_t* text, qsizetype size, QByteArray& out)
{
    if (!collator || size > INT32_MAX)
        return false;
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
            out.resize(start + std::max(needed, 1));
            if (needed <= 0)
                out[start] = '\0';
            return true;
        }
        room = needed;
    }
}

QByteArray IcuKey(UCollator* collator, std::u16string_view text)
{
    QByteArray key;
    AppendIcuKey(collator, text.data(), qsizetype(text.size()), key);
    return key;
}

// Most names are ASCII, and ICU spends more on their keys than the rest of a listing takes. In
// the root order and most languages' an ASCII text's key is the primary weights of its
// characters one after another, then a tail that depends on their number only; so the weights
// are taken from ICU once and the keys put together from them, byte for byte what ICU gives
// (checked for every pair of characters before it is relied on). A language whose order joins
// ASCII letters ("ch" in Czech) keeps ICU's own keys.
class Keyer
{
  public:
    Keyer()
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray locale = QLocale().collation().name().toLatin1();
        collator_.reset(ucol_open(locale.constData(), &status));
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            collator_.reset(ucol_open("", &status)); // the root order, the same for every language
        }
        if (!collator_)
            return;
        // Secondary strength: accents count, letter case does not.
        ucol_setStrength(collator_.get(), UCOL_SECONDARY);
        fast_ = Learn();
    }

    void Append(const char* folded, qsizetype size, QByteArray& out)
    {
        bool ascii = true;
        for (qsizetype i = 0; i < size && ascii; ++i)
            ascii = static_cast<unsigned char>(folded[i]) < 0x80;
        if (ascii && fast_) {
            // Written straight into the room made for the longest weights.
            const qsizetype start = out.size();
            out.resize(start + size * longestPrimary_);
            char* at = out.data() + start;
            qsizetype weighted = 0;
            for (qsizetype i = 0; i < size; ++i) {
                const QByteArray& p = primary_[static_cast<unsigned char>(folded[i])];
                std::memcpy(at, p.constData(), size_t(p.size()));
                at += p.size();
                weighted += p.isEmpty() ? 0 : 1;
            }
            out.resize(at - out.constData());
            out.append(Tail(weighted));
        } else if (ascii) {
            const std::u16string wide(folded, folded + size);
            if (!AppendIcuKey(collator_.get(), wide.data(), size, out))
                out.append('\0'); // no collator: the folded bytes alone decide
        } else {
            const QString text = QString::fromUtf8(folded, size);
            if (!AppendIcuKey(collator_.get(), reinterpret_cast<const char16_t*>(text.utf16()),
                              text.size(), out))
                out.append('\0');
        }
        out.append(folded, size);
    }

    bool Fast() const { return fast_; }
    UCollator* Collator() const { return collator_.get(); }

  private:
    bool Learn()
    {
        // No contraction made of ASCII characters only.
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<USet, void (*)(USet*)> contractions(uset_openEmpty(), uset_close);
        ucol_getContractionsAndExpansions(collator_.get(), contractions.get(), nullptr, false,
                                          &status);
        if (U_FAILURE(status))
            return false;
        const int32_t items = uset_getItemCount(contractions.get());
        for (int32_t i = 0; i < items; ++i) {
            UChar32 from = 0, to = 0;
            UChar text[64];
            status = U_ZERO_ERROR;
            const int32_t length =
                uset_getItem(contractions.get(), i, &from, &to, text, 64, &status);
            if (length > 0 &&
                std::all_of(text, text + std::min(length, 64), [](UChar c) { return c < 0x80; }))
                return false;
        }
        // Each character's primary weights: its key up to the first level separator.
        for (char16_t c = 0; c < 0x80; ++c) {
            const QByteArray key = IcuKey(collator_.get(), std::u16string_view(&c, 1));
            const qsizetype separator = key.indexOf('\x01');
            if (separator < 0)
                return false;
            primary_[c] = key.left(separator);
            longestPrimary_ = std::max(longestPrimary_, primary_[c].size());
        }
        // The keys put together must be ICU's, for every pair of characters.
        QByteArray made;
        for (char16_t a = 0; a < 0x80; ++a)
            for (char16_t b = 0; b < 0x80; ++b) {
                const char16_t pair[2] = {a, b};
                made = primary_[a] + primary_[b];
                made += Tail((primary_[a].isEmpty() ? 0 : 1) + (primary_[b].isEmpty() ? 0 : 1));
                if (made != IcuKey(collator_.get(), std::u16string_view(pair, 2)))
                    return false;
            }
        return true;
    }

    // What follows the primary weights of a text of that many weighted characters.
    const QByteArray& Tail(qsizetype weighted)
    {
        while (qsizetype(tails_.size()) <= weighted) {
            const qsizetype n = qsizetype(tails_.size());
            const std::u16string text(size_t(n), u'a');
            const QByteArray key = IcuKey(collator_.get(), text);
            tails_.push_back(key.mid(n * primary_['a'].size()));
        }
        return tails_[size_t(weighted)];
    }

    std::unique_ptr<UCollator, CloseCollator> collator_;
    bool fast_ = false;
    std::array<QByteArray, 0x80> primary_;
    qsizetype longestPrimary_ = 0;
    std::vector<QByteArray> tails_;
};

// A collator serves one thread at a time, so each thread has its own, for the locale in force
// when it first sorts.
Keyer& ThreadKeyer()
{
    thread_local Keyer keyer;
    return keyer;
}

} // namespace

void AppendKeyOfFolded(const char* folded, qsizetype size, QByteArray& out)
{
    ThreadKeyer().Append(folded, size, out);
}

QByteArray IcuNameKey(const QString& name)
{
    const QByteArray folded = TextCodec::FoldCase(name);
    const QString text = QString::fromUtf8(folded);
    QByteArray key;
    if (!AppendIcuKey(ThreadKeyer().Collator(), reinterpret_cast<const char16_t*>(text.utf16()),
                      text.size(), key))
        key.append('\0');
    key.append(folded);
    return key;
}

bool ComposesAsciiKeys()
{
    return ThreadKeyer().Fast();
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
