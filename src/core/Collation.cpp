#include "Collation.h"

#include "TextCodec.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// The collator of a language (the root order where ICU has none for it), at secondary
// strength: accents count, letter case does not. Null without ICU's data.
std::unique_ptr<UCollator, CloseCollator> OpenCollator(const QByteArray& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CloseCollator> collator(ucol_open(locale.constData(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status)); // the root order, the same for every language
    }
    if (collator)
        ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

// Most names are ASCII, and ICU spends more on their keys than the rest of a listing takes. In
// the root order and most languages' an ASCII text's key is the primary weights of its
// characters one after another, then a tail that depends on their number only; so the weights
// are taken from ICU once and the keys put together from them, byte for byte what ICU gives
// (checked for every pair of characters before it is relied on). A language whose order joins
// ASCII letters ("ch" in Czech) keeps ICU's own keys.
struct AsciiWeights {
    std::array<QByteArray, 0x80> primary;
    qsizetype longestPrimary = 0;
    // The tails of texts of up to kTails - 1 weighted characters; longer ones are made by the
    // thread that meets them.
    static constexpr qsizetype kTails = 48;
    std::vector<QByteArray> tails;
};

// Null where the keys cannot be put together.
std::shared_ptr<const AsciiWeights> Learn(UCollator* collator)
{
    if (!collator)
        return nullptr;
    // No contraction made of ASCII characters only.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<USet, void (*)(USet*)> contractions(uset_openEmpty(), uset_close);
    ucol_getContractionsAndExpansions(collator, contractions.get(), nullptr, false, &status);
    if (U_FAILURE(status))
        return nullptr;
    const int32_t items = uset_getItemCount(contractions.get());
    for (int32_t i = 0; i < items; ++i) {
        UChar32 from = 0, to = 0;
        UChar text[64];
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions.get(), i, &from, &to, text, 64, &status);
        if (length > 0 &&
            std::all_of(text, text + std::min(length, 64), [](UChar c) { return c < 0x80; }))
            return nullptr;
    }
    auto w = std::make_shared<AsciiWeights>();
    // Each character's primary weights: its key up to the first level separator.
    for (char16_t c = 0; c < 0x80; ++c) {
        const QByteArray key = IcuKey(collator, std::u16string_view(&c, 1));
        const qsizetype separator = key.indexOf('\x01');
        if (separator < 0)
            return nullptr;
        w->primary[c] = key.left(separator);
        w->longestPrimary = std::max(w->longestPrimary, w->primary[c].size());
    }
    for (qsizetype n = 0; n < AsciiWeights::kTails; ++n) {
        const QByteArray key = IcuKey(collator, std::u16string(size_t(n), u'a'));
        w->tails.push_back(key.mid(n * w->primary['a'].size()));
    }
    // The keys put together must be ICU's, for every pair of characters.
    QByteArray made;
    for (char16_t a = 0; a < 0x80; ++a)
        for (char16_t b = 0; b < 0x80; ++b) {
            const char16_t pair[2] = {a, b};
            made = w->primary[a] + w->primary[b];
            made += w->tails[(w->primary[a].isEmpty() ? 0 : 1) + (w->primary[b].isEmpty() ? 0 : 1)];
            if (made != IcuKey(collator, std::u16string_view(pair, 2)))
                return nullptr;
        }
    return w;
}

// The weights of a language, learnt once for the process: the threads that sort side by side
// each start with them at hand.
std::shared_ptr<const AsciiWeights> WeightsOf(const QByteArray& locale)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::shared_ptr<const AsciiWeights>> learnt;
    const std::lock_guard lock(mutex);
    const auto found = learnt.find(locale);
    if (found != learnt.end())
        return found->second;
    auto weights = Learn(OpenCollator(locale).get());
    learnt.emplace(locale, weights);
    return weights;
}

class Keyer
{
  public:
    Keyer()
        : locale_(QLocale().collation().name().toLatin1()), collator_(OpenCollator(locale_)),
          weights_(WeightsOf(locale_))
    {
    }

    void Append(const char* folded, qsizetype size, QByteArray& out)
    {
        bool ascii = true;
        for (qsizetype i = 0; i < size && ascii; ++i)
            ascii = static_cast<unsigned char>(folded[i]) < 0x80;
        if (ascii && weights_) {
            // Written straight into the room made for the longest weights.
            const qsizetype start = out.size();
            out.resize(start + size * weights_->longestPrimary);
            char* at = out.data() + start;
            qsizetype weighted = 0;
            for (qsizetype i = 0; i < size; ++i) {
                const QByteArray& p = weights_->primary[static_cast<unsigned char>(folded[i])];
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

    bool Fast() const { return weights_ != nullptr; }
    UCollator* Collator() const { return collator_.get(); }

  private:
    // What follows the primary weights of a text of that many weighted characters.
    const QByteArray& Tail(qsizetype weighted)
    {
        if (weighted < AsciiWeights::kTails)
            return weights_->tails[size_t(weighted)];
        while (AsciiWeights::kTails + qsizetype(longTails_.size()) <= weighted) {
            const qsizetype n = AsciiWeights::kTails + qsizetype(longTails_.size());
            const QByteArray key = IcuKey(collator_.get(), std::u16string(size_t(n), u'a'));
            longTails_.push_back(key.mid(n * weights_->primary['a'].size()));
        }
        return longTails_[size_t(weighted - AsciiWeights::kTails)];
    }

    QByteArray locale_;
    std::unique_ptr<UCollator, CloseCollator> collator_;
    std::shared_ptr<const AsciiWeights> weights_; // null: ICU makes every key
    std::vector<QByteArray> longTails_;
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

void LearnAhead()
{
    WeightsOf(QLocale().collation().name().toLatin1());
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
