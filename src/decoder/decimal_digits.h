// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qalix {

/// "00" to "99": numbers are written two digits at a time.
inline constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

/// Writes `value` (0 to 99) as two digits at `to`; returns the end.
inline char* WriteTwoDigits(char* to, unsigned value)
{
    std::memcpy(to, &kDigitPairs[2 * std::size_t{value}], 2);
    return to + 2;
}

/// The number of decimal digits of `n`.
inline int DecimalDigitCount(std::uint64_t n)
{
    static constexpr auto kPowersOfTen = [] {
        std::array<std::uint64_t, 20> powers{};
        std::uint64_t power = 1;
        for (std::uint64_t& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    // 1233 / 4096 is just above log10(2): the count of the power of two at or
    // below n, less one where n lies below that power of ten. n | 1 has the
    // digits of n: an even n gains one by + 1 only at a power of ten, and the
    // only odd one is 1, whose digit count 0 shares.
    const std::uint64_t odd = n | 1;
    const int guess = std::bit_width(odd) * 1233 >> 12;
    return guess + 1 - (odd < kPowersOfTen[static_cast<std::size_t>(guess)] ? 1 : 0);
}

/// Writes `n` in decimal digits at `to`, which has room for 20; returns the
/// end. What std::to_chars writes, made in place from the digit count: the
/// exporter writes a few numbers on each of millions of lines.
inline char* WriteDecimal(char* to, std::uint64_t n)
{
    char* const end = to + DecimalDigitCount(n);
    char* p = end;
    for (; n >= 100; n /= 100)
        WriteTwoDigits(p -= 2, static_cast<unsigned>(n % 100));
    if (n >= 10)
        WriteTwoDigits(p - 2, static_cast<unsigned>(n));
    else
        p[-1] = static_cast<char>('0' + n);
    return end;
}

/// Writes numbers that mostly share their digits above the last four, as the
/// offsets of a capture's frames in a row do: those digits are made once and
/// copied while they last, and only the last four are made for each number.
class RisingDecimalWriter {
public:
    /// What WriteDecimal(to, n) writes; `to` has room for 20 characters.
    char* Write(char* to, std::uint64_t n)
    {
        if (n < kLowPart)
            return WriteDecimal(to, n);
        const std::uint64_t high = n / kLowPart;
        if (high != high_) {
            high_ = high;
            highLength_ = static_cast<std::size_t>(WriteDecimal(highText_.data(), high) - highText_.data());
        }
        std::memcpy(to, highText_.data(), highText_.size());  // whole: the room holds it
        const auto low = static_cast<unsigned>(n - high * kLowPart);
        return WriteTwoDigits(WriteTwoDigits(to + highLength_, low / 100), low % 100);
    }

private:
    static constexpr std::uint64_t kLowPart = 10'000;
    std::uint64_t high_ = 0;  // none kept yet: a number below kLowPart is written whole
    std::size_t highLength_ = 0;
    std::array<char, 20> highText_{};  // UINT64_MAX / kLowPart has 16 digits; WriteDecimal asks for room for 20
};

}  // namespace qalix
