#include "editor/PhotoDecoder.h"

#include "store/Error.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace
{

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
    ASSERT_EQ(full.size(), QSize(1024 * 128 / 1024, 96));
    int worst = 0;
    for (int y = 4; y < frame.height() - 4; y += 7)
        for (int x = 4; x < frame.width() - 4; x += 7) {
            const QColor a = frame.pixelColor(x, y), b = full.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    EXPECT_LT(worst, 24);
}

TEST(Photo, BrokenFilesAreRefusedWithAClearMessage)
{
    const QByteArray good = MakeJpeg(200, 150);
    QByteArray noise(4096, '\0');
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
    };
    for (const auto& c : cases) {
        try {
            Photos::DecodeForFrame(c.bytes, QStringLiteral("/x/pic.jpg"));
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
    ASSERT_GT(sof, 0);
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
