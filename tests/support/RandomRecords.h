#pragma once

#include <QByteArray>

#include <functional>
#include <iterator>
#include <random>

// Seeded random picks for property tests: the same records on every machine.
class RandomPicks
{
  public:
    explicit RandomPicks(unsigned seed) : random_(seed) {}
    template <typename Array> auto Pick(const Array& from)
    {
        return from[std::uniform_int_distribution<size_t>(0, std::size(from) - 1)(random_)];
    }
    int Between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // A group file of sections "[R0]", "[R1]", ..., each with 0 to maxLines lines that `line`
    // makes (without their CR LF).
    QByteArray GroupFile(int records, int maxLines, const std::function<QByteArray()>& line)
    {
        QByteArray file;
        for (int r = 0; r < records; ++r) {
            file += "[R" + QByteArray::number(r) + "]\r\n";
            for (int n = Between(0, maxLines); n > 0; --n)
                file += line() + "\r\n";
        }
        return file;
    }

  private:
    std::mt19937 random_;
};
