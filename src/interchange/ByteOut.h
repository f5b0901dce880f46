#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

// Text goes out in chunks: one write call per line would cost more than the text itself. The
// text comes as UTF-8, a whole character at a time; a text list goes out as UTF-16. Pieces are
// copied into one block by hand: a list is millions of short ones.
class ByteOut
{
  public:
    explicit ByteOut(QIODevice& device, bool utf16 = false) : device_(device), utf16_(utf16)
    {
        buffer_.resize(kChunk * 2);
    }
    ~ByteOut() { Flush(); }
    ByteOut& operator<<(QByteArrayView text)
    {
        Append(text.data(), text.size());
        return *this;
    }
    void Append(char c)
    {
        if (used_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        buffer_[used_++] = c;
    }
    void Append(const char* p, qsizetype n)
    {
        if (n == 0)
            return; // an empty view may have no data at all
        if (used_ + size_t(n) > buffer_.size())
            buffer_.resize(std::max(buffer_.size() * 2, used_ + size_t(n)));
        std::memcpy(buffer_.data() + used_, p, size_t(n));
        used_ += size_t(n);
        if (used_ >= kChunk)
            Flush();
    }
    // Room for n more bytes: the writer fills them through the pointer and hands back where
    // it stopped (Commit). A hot writer checks for room once per piece, not per byte.
    char* Room(size_t n)
    {
        if (used_ + n > buffer_.size())
            buffer_.resize(std::max(buffer_.size() * 2, used_ + n));
        return buffer_.data() + used_;
    }
    void Commit(const char* end)
    {
        used_ = size_t(end - buffer_.data());
        if (used_ >= kChunk)
            Flush();
    }
    void Flush()
    {
        if (used_ == 0)
            return;
        // A failed write is remembered by the device; committing the file then fails.
        if (utf16_) {
            const QString text = QString::fromUtf8(buffer_.data(), qsizetype(used_));
            device_.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            device_.write(buffer_.data(), qsizetype(used_));
        }
        used_ = 0;
    }

  private:
    static constexpr size_t kChunk = size_t(1) << 16;
    QIODevice& device_;
    bool utf16_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};
