#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The program writes UTF-8 without a byte-order mark. Files from the earlier Windows version
// hold Windows-1252; each line is decoded on its own, since a legacy file the program has
// written into holds both.
namespace TextCodec
{

bool IsValidUtf8(const char* data, qsizetype size);
QString Decode(const char* data, qsizetype size);
inline QString Decode(const QByteArray& bytes)
{
    return Decode(bytes.constData(), bytes.size());
}
QString DecodeWindows1252(const char* data, qsizetype size);
// UTF-8 with a leading U+FEFF kept as the character it is.
QString FromUtf8(const char* data, qsizetype size);
inline QByteArray Encode(const QString& text)
{
    return text.toUtf8();
}
// The same appended to `out`, without a string in between (a half of a surrogate pair, which no
// caller passes, becomes U+FFFD).
void AppendEncoded(QByteArray& out, QStringView text);

// Whether the text holds half of a surrogate pair, which no file can store.
bool HasLoneSurrogate(const QString& text);
// Text without its lone surrogates, for inputs that cut a pair.
QString WithoutLoneSurrogates(const QString& text);

// The UTF-8 bytes of a file as UTF-16 LE with its byte-order mark.
QByteArray EncodeUtf16File(const QByteArray& utf8);

// A key for comparing names without regard to letter case; ASCII names skip the decoder.
// The same key for a name in either form; the one folding of the program, used by every
// comparison and sort of names.
QByteArray FoldCase(const char* data, qsizetype size);
QByteArray FoldCase(const QString& text);

} // namespace TextCodec
