// Arbitrary bytes through the photo frame's decoder: a picture that fits the frame or a
// clear error, never a crash, an overrun or a runaway allocation.
#include "editor/PhotoDecoder.h"
#include "store/Error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QImage frame = Photos::DecodeForFrame(bytes, QStringLiteral("fuzz.jpg"));
        if (frame.width() > Photos::kFrameSize || frame.height() > Photos::kFrameSize ||
            frame.isNull())
            std::abort();
    } catch (const RolvikError&) {
    }
    return 0;
}
