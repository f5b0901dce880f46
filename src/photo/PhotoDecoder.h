#pragma once

#include "book/Photo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A record's photo as the editor holds it: the bytes of the JPEG file it came from, which are
// what gets stored (never re-encoded), and the picture decoded for the 128 x 128 frame.
struct Photo {
    QByteArray bytes;
    QImage picture;
    bool IsEmpty() const { return bytes.isEmpty(); }
};

namespace Photos
{

inline constexpr int kFrameSize = 128;
// Larger pictures are refused before anything is allocated for them (about 400 megapixels).
inline constexpr qint64 kMaxPixels = 20000LL * 20000LL;

// Decodes straight to the smallest DCT scale that still covers the frame, then scales the
// result down into the frame with its proportions kept (a smaller picture stays as it is).
// Throws RolvikError naming the source when the bytes are not a whole, valid JPEG.
QImage DecodeForFrame(const QByteArray& bytes, const QString& source, int frame = kFrameSize);

// The full-size decode, for comparison in the benchmarks.
QImage DecodeFull(const QByteArray& bytes, const QString& source);

// Reads a photo file and decodes it for the frame; throws RolvikError when it cannot be read
// or is not a whole, valid JPEG.
Photo Load(const QString& path);

} // namespace Photos
