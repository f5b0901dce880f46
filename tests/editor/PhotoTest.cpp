/*
 * Checks how JPEG bytes become a picture for the small frame: size, colour and the errors for
 * input that cannot be shown. Helpers make the awkward files, either by patching bytes of a good
 * JPEG or by driving libjpeg directly for four-ink pictures. The results go through
 * Photos::DecodeForFrame, which returns an image or throws a RolvikError whose message names the
 * file. One test compares its image with that of Photos::DecodeFull.
 */
#include "photo/PhotoDecoder.h"

#include "core/Error.h"
#include "support/Fixtures.h"

#include <QColor>
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace
{

// A picture whose entropy-coded data holds a marker half-way: libjpeg reports the data as
// corrupt and would draw grey from there on.
QByteArray Corrupted(QByteArray jpeg)
{
    // FF DA starts the scan, so the middle is measured from there to the end and the damage falls
    // in picture data, leaving the headers intact.
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    const qsizetype middle = sos + (jpeg.size() - sos) / 2;
    jpeg[middle] = char(0xFF);
    jpeg[middle + 1] = char(0xD3); // a restart marker where none is expected
    return jpeg;
}

// The frame header of a 12-bit picture (extended sequential, precision 12); what follows is
// never reached.
QByteArray TwelveBit(QByteArray jpeg)
{
    // Offsets count from the FF of the frame marker: the marker code at 1, a two-byte length at 2,
    // then the precision at 4. The code changes as well because baseline frames (C0) allow only 8
    // bits.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    jpeg[sof + 1] = char(0xC1);
    jpeg[sof + 4] = char(12);
    return jpeg;
}

// A CMYK or YCCK JPEG as print and photo-editor programs write it: inks inverted, with the
// Adobe marker that says so.
QByteArray InkJpeg(int width, int height, J_COLOR_SPACE space, const int inks[4])
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The standard error manager ends the process on a fatal error, so this helper needs arguments
    // libjpeg accepts.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and jpeg_destroy_compress does not release it. The bytes
    // are therefore copied into the QByteArray first and the buffer is freed by hand.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    // The rows are handed over as CMYK for both kinds of file; for JCS_YCCK the library converts
    // them while compressing.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which picks a colour space of its own from the input and
    // would undo this choice.
    jpeg_set_colorspace(&info, space); // writes the Adobe marker
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * 4);
    // One row serves for the whole picture, as the colour is uniform. Inks are stored inverted:
    // red's 0, 255, 255, 0 becomes 255, 0, 0, 255.
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < 4; ++i)
            row[size_t(x) * 4 + size_t(i)] = static_cast<unsigned char>(255 - inks[i]);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

TEST(Photo, CmykAndYcckPicturesShowInTheirColours)
{
    const struct {
        const char* name;
        int inks[4]; // C, M, Y, K
        QColor expected;
    } colours[] = {
        {"red", {0, 255, 255, 0}, QColor(255, 0, 0)},
        {"blue", {255, 255, 0, 0}, QColor(0, 0, 255)},
        {"half grey", {0, 0, 0, 128}, QColor(127, 127, 127)},
        {"white", {0, 0, 0, 0}, QColor(255, 255, 255)},
    };
    for (const J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
        for (const auto& c : colours) {
            const QImage frame =
                Photos::DecodeForFrame(InkJpeg(300, 200, space, c.inks), QStringLiteral("ink.jpg"));
            ASSERT_EQ(frame.size(), QSize(128, 85)) << c.name;
            // The centre pixel is enough for a uniform picture. The tolerance of 6 leaves room for
            // rounding and JPEG loss but not for swapped or uninverted inks.
            const QColor got = frame.pixelColor(64, 42);
            EXPECT_NEAR(got.red(), c.expected.red(), 6) << c.name << " " << space;
            EXPECT_NEAR(got.green(), c.expected.green(), 6) << c.name << " " << space;
            EXPECT_NEAR(got.blue(), c.expected.blue(), 6) << c.name << " " << space;
        }
    }
}

// The longer side is brought down to 128 and the other follows: 129 x 2000 gives 129 * 128 / 2000
// = 8.3, so 8. Pictures already within the frame, such as 100 x 50, are not enlarged.
TEST(Photo, FramePictureFitsTheFrameWithProportionsKept)
{
    const struct {
        int w, h;
        QSize expected;
    } cases[] = {
        {4000, 3000, {128, 96}}, {300, 600, {64, 128}}, {128, 128, {128, 128}},
        {100, 50, {100, 50}},    {1, 1, {1, 1}},        {129, 2000, {8, 128}},
    };
    for (const auto& c : cases) {
        const QImage frame = Photos::DecodeForFrame(MakeJpeg(c.w, c.h), QStringLiteral("t.jpg"));
        EXPECT_EQ(frame.size(), c.expected) << c.w << "x" << c.h;
    }
}

TEST(Photo, ScaledDecodeShowsTheSamePictureAsAFullOne)
{
    const QByteArray jpeg = MakeJpeg(1024, 768, Rgb{10, 200, 90});
    const QImage frame = Photos::DecodeForFrame(jpeg, QStringLiteral("t.jpg"));
    const QImage full = Photos::DecodeFull(jpeg, QStringLiteral("t.jpg"))
                            .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Stops the test on a size mismatch, since the loop reads the same coordinates from both
    // images.
    ASSERT_EQ(full.size(), QSize(1024 * 128 / 1024, 96));
    int worst = 0;
    for (int y = 4; y < frame.height() - 4; y += 7)
        for (int x = 4; x < frame.width() - 4; x += 7) {
            const QColor a = frame.pixelColor(x, y), b = full.pixelColor(x, y);
            // Keeps the largest difference found in a single channel, so one badly wrong sample
            // fails the test instead of being averaged away.
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    EXPECT_LT(worst, 24);
}

TEST(Photo, BrokenFilesAreRefusedWithAClearMessage)
{
    const QByteArray good = MakeJpeg(200, 150);
    QByteArray noise(4096, '\0');
    // A formula rather than random numbers, so the same bytes are tested on each run.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    QByteArray fakeHeader = "\xFF\xD8\xFF" + noise;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty", QByteArray(), "not a valid JPEG"},
        {"random bytes", noise, "only JPEG photos"},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n0000", 12), "only JPEG photos"},
        {"JPEG start then noise", fakeHeader, "not a valid JPEG"},
        {"cut in half", good.left(good.size() / 2), "ends before the picture"},
        {"header only", good.left(200), "not a valid JPEG"},
        {"marker inside the picture data", Corrupted(good), "Corrupt JPEG data"},
        {"12 bits per colour", TwelveBit(MakeJpeg(16, 16)), "more than 8 bits per colour (12"},
    };
    for (const auto& c : cases) {
        try {
            Photos::DecodeForFrame(c.bytes, QStringLiteral("/x/pic.jpg"));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RolvikError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says)))
                << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("pic.jpg"))) << c.name;
        }
    }
}

TEST(Photo, AbsurdSizesAreRefusedBeforeDecoding)
{
    // A valid small JPEG whose frame header claims 60000 x 60000 pixels.
    QByteArray jpeg = MakeJpeg(16, 16);
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    // indexOf gives -1 when the marker is missing, and the writes below would then hit the wrong
    // bytes.
    ASSERT_GT(sof, 0);
    // Height and width are two bytes each, high byte first: 0xEA60 is 234 * 256 + 96 = 60000.
    jpeg[sof + 5] = char(0xEA);
    jpeg[sof + 6] = char(0x60);
    jpeg[sof + 7] = char(0xEA);
    jpeg[sof + 8] = char(0x60);
    try {
        Photos::DecodeForFrame(jpeg, QStringLiteral("big.jpg"));
        FAIL() << "no error";
    } catch (const RolvikError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("too large"))) << e.message().toStdString();
    }
}

} // namespace
