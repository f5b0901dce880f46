// Arbitrary bytes through the photo frame's decoder: a picture that fits the frame or a
// clear error, never a crash, an overrun or a runaway allocation. A picture that decodes must
// be refused once its end is cut off.
#include "core/Error.h"
#include "photo/PhotoDecoder.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace
{

struct Jump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Where libjpeg's own full decode stops reading (just after the end marker), or 0.
size_t EndOfPicture(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    Jump err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<Jump*>(c->err)->jump, 1);
    };
    err.pub.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_denom = 8;
    info.buffered_image = FALSE;
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
    }
    jpeg_finish_decompress(&info);
    const size_t end = size_t(bytes.size()) - info.src->bytes_in_buffer;
    jpeg_destroy_decompress(&info);
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QImage frame = Photos::DecodeForFrame(bytes, QStringLiteral("fuzz.jpg"));
        if (frame.width() > Photos::kFrameSize || frame.height() > Photos::kFrameSize ||
            frame.isNull())
            std::abort();
    } catch (const RolvikError&) {
        return 0;
    }
    // Accepted: without its end marker it is a damaged file and must be refused.
    const size_t end = EndOfPicture(bytes);
    if (end < 4)
        return 0;
    try {
        Photos::DecodeForFrame(bytes.left(qsizetype(end) - 2), QStringLiteral("cut.jpg"));
        std::fprintf(stderr, "a picture cut before its end marker was accepted\n");
        std::abort();
    } catch (const RolvikError&) {
    }
    return 0;
}
