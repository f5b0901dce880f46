#include "photo/PhotoDecoder.h"

#include "core/Error.h"

#include <QDir>

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace
{

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int errorCode;
    bool truncated; // the data ends before the picture does
    bool corrupt;   // libjpeg reports the data as corrupt and pads or guesses
};

void OnError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    err->errorCode = info->err->msg_code;
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    // libjpeg goes on past damage, drawing grey or smeared rows; that is a damaged file, not a
    // photo, so each warning about the data refuses it.
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
        err->truncated = true;
        break;
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        if (!err->corrupt)
            (*info->err->format_message)(info, err->message);
        err->corrupt = true;
        break;
    default:
        break;
    }
}

// CMYK and YCCK pictures (print and photo-editor exports) to RGB; Adobe's files store the inks
// inverted, which their marker tells.
void CmykToRgb(const JSAMPLE* cmyk, uchar* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const int ink = inverted ? cmyk[i] : 255 - cmyk[i];
            rgb[i] = static_cast<uchar>((ink * k + 127) / 255);
        }
    }
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void NotAJpeg(const QString& source, const QString& why)
{
    throw RolvikError(
        QStringLiteral("\"%1\" is not a valid JPEG picture: %2.").arg(Native(source), why));
}

enum class Outcome { Ok, Broken, TooLarge, NoMemory };

// Everything the jump back to setjmp can see lives in memory the caller owns, so that no local
// of this frame is read after the jump; frame <= 0 means full size.
Outcome RunDecode(const QByteArray& bytes, int frame, QImage& image, ErrorManager& err,
                  jpeg_decompress_struct& info)
{
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return Outcome::Broken;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (qint64(info.image_width) * qint64(info.image_height) > Photos::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return Outcome::TooLarge;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 1;
    if (frame > 0) {
        // The frame shows a picture scaled down smoothly: the fast paths of the decoder lose
        // nothing visible there.
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        // The smallest scale whose output still covers the frame in both directions, or the
        // picture's own size when it is already smaller than the frame.
        for (unsigned denom : {8u, 4u, 2u}) {
            if ((info.image_width + denom - 1) / denom >= unsigned(frame) &&
                (info.image_height + denom - 1) / denom >= unsigned(frame)) {
                info.scale_denom = denom;
                break;
            }
        }
    }
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return Outcome::NoMemory;
    }
    // A damaged picture is refused, so there is no point decoding the padding after the damage.
    std::vector<JSAMPLE> inks(cmyk ? size_t(info.output_width) * 4 : 0);
    while (info.output_scanline < info.output_height && !err.truncated && !err.corrupt) {
        uchar* line = image.scanLine(int(info.output_scanline));
        JSAMPROW row = cmyk ? inks.data() : line;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk)
            CmykToRgb(inks.data(), line, info.output_width, info.saw_Adobe_marker);
    }
    if (!err.truncated && !err.corrupt)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return err.truncated || err.corrupt ? Outcome::Broken : Outcome::Ok;
}

QImage Decode(const QByteArray& bytes, const QString& source, int frame)
{
    if (!Photos::LooksLikeJpeg(bytes))
        NotAJpeg(source, QStringLiteral("only JPEG photos can be stored"));
    QImage image;
    ErrorManager err{};
    jpeg_decompress_struct info{};
    switch (RunDecode(bytes, frame, image, err, info)) {
    case Outcome::Ok:
        return image;
    case Outcome::TooLarge:
        throw RolvikError(
            QStringLiteral("The picture \"%1\" is too large to show (%2 x %3 pixels).")
                .arg(Native(source))
                .arg(info.image_width)
                .arg(info.image_height));
    case Outcome::NoMemory:
        throw RolvikError(QStringLiteral("Not enough memory to show \"%1\".").arg(Native(source)));
    case Outcome::Broken:
        break;
    }
    if (err.errorCode == JERR_BAD_PRECISION)
        throw RolvikError(QStringLiteral("\"%1\" is a JPEG picture of more than 8 bits per colour "
                                         "(%2 bits), which cannot be shown; save it as an ordinary "
                                         "8-bit JPEG first.")
                              .arg(Native(source))
                              .arg(info.data_precision));
    NotAJpeg(source, err.truncated ? QStringLiteral("the file ends before the picture does")
                                   : QString::fromLatin1(err.message));
}

} // namespace

namespace Photos
{

QImage DecodeForFrame(const QByteArray& bytes, const QString& source, int frame)
{
    QImage image = Decode(bytes, source, frame);
    if (image.width() > frame || image.height() > frame)
        image = image.scaled(frame, frame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage DecodeFull(const QByteArray& bytes, const QString& source)
{
    return Decode(bytes, source, 0);
}

Photo Load(const QString& path)
{
    Photo photo;
    photo.bytes = ReadFile(path);
    photo.picture = DecodeForFrame(photo.bytes, path);
    return photo;
}

} // namespace Photos
