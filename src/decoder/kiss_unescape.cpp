// SPDX-License-Identifier: MIT
// Unescaping by vector steps, chosen at run time: frames with escapes up to
// their end sixty-four bytes a step, and where escapes crowd sixteen bytes a
// step. Binary telemetry full of 0xC0 and 0xDB is half escape pairs, and a
// byte loop over it is the slowest part of reading such a capture.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "decoder/kiss_reader.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qalix::detail {

#if defined(__x86_64__)

namespace {

// For each set of lanes to keep among eight, their indexes in order, a byte each.
constexpr auto kKeptLanes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned keep = 0; keep < table.size(); ++keep) {
        int kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((keep >> lane & 1) != 0)
                table[keep] |= std::uint64_t{lane} << (8 * kept++);
        }
    }
    return table;
}();

__m128i Repeated(std::uint8_t b)
{
    return _mm_set1_epi8(static_cast<char>(b));
}

// Stores the lanes of `bytes` that `keep` names, eight lanes from `firstLane`
// on, at `to`; returns how many. Writes eight bytes whatever the count.
[[gnu::target("ssse3,popcnt")]] std::size_t StoreKeptLanes(std::uint8_t* to, __m128i bytes, unsigned keep,
                                                            unsigned firstLane)
{
    const unsigned eight = keep >> firstLane & 0xFFu;
    const std::uint64_t lanes = kKeptLanes[eight] + firstLane * 0x0101010101010101u;
    const __m128i gathered = _mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(static_cast<long long>(lanes)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), gathered);
    return static_cast<std::size_t>(std::popcount(eight));
}

// Each step drops the escapes' lanes, turns the lanes after them into the
// bytes they stand for and gathers the rest with byte shuffles. An escape in
// the last lane is left for the next step, which holds its pair. Stops at an
// escape right after an escape (which escapes which is for the byte loop to
// tell), or where the block or the frame buffer has less than sixteen bytes left.
[[gnu::target("ssse3,popcnt")]] const std::uint8_t* UnescapeByShuffles(KissReader& r, const std::uint8_t* p,
                                                                        const std::uint8_t* end)
{
    std::uint8_t* const kept = r.frameBuffer.data();
    std::size_t length = r.frameLength;
    unsigned badLanes = 0;
    while (end - p >= 16 && length + 16 <= kFrameCapacity) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i isFesc = _mm_cmpeq_epi8(bytes, Repeated(kFesc));
        unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isFesc));
        if ((escapes & (escapes << 1)) != 0)
            break;
        unsigned lanes = 16;
        if ((escapes & 0x8000u) != 0) {
            lanes = 15;
            escapes &= 0x7FFFu;
        }
        const __m128i isEscaped = _mm_slli_si128(isFesc, 1);  // the last lane's escape has no pair here
        const __m128i isTfend = _mm_cmpeq_epi8(bytes, Repeated(kTfend));
        const __m128i isTfesc = _mm_cmpeq_epi8(bytes, Repeated(kTfesc));
        const __m128i change = _mm_or_si128(_mm_and_si128(isTfend, Repeated(kTfend ^ kFend)),
                                            _mm_and_si128(isTfesc, Repeated(kTfesc ^ kFesc)));
        bytes = _mm_xor_si128(bytes, _mm_and_si128(isEscaped, change));
        // An escaped byte that no escape may take is kept as data, and the frame marked.
        const __m128i isBad = _mm_andnot_si128(_mm_or_si128(isTfend, isTfesc), isEscaped);
        badLanes |= static_cast<unsigned>(_mm_movemask_epi8(isBad));

        const unsigned keep = ~escapes & ((1u << lanes) - 1);
        length += StoreKeptLanes(kept + length, bytes, keep, 0);
        length += StoreKeptLanes(kept + length, bytes, keep, 8);
        p += lanes;
    }
    r.frameLength = length;
    r.badEscape = r.badEscape || badLanes != 0;
    return p;
}

// Each step takes sixty-four bytes up to the frame's closing 0xC0: escapes
// dropped, the bytes after them turned back, the rest gathered by one
// compressing instruction. An escape in the step's last lane opens the next
// step; one right before the 0xC0, or right after an escape, is left to the
// byte loop. Stops at the 0xC0, at the end, where the frame buffer has less
// than sixty-four bytes of room, or where the byte loop must go on.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt")]] const std::uint8_t* UnescapeByCompress(
    KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    std::uint8_t* const kept = r.frameBuffer.data();
    std::size_t length = r.frameLength;
    __mmask64 badLanes = 0;
    while (p < end && length + 64 <= kFrameCapacity) {
        const auto n = static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, 64));
        const __mmask64 inBlock = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
        __m512i bytes = _mm512_maskz_loadu_epi8(inBlock, p);  // lanes past the end are not read
        const __mmask64 fends = _mm512_mask_cmpeq_epi8_mask(inBlock, bytes, _mm512_set1_epi8(static_cast<char>(kFend)));
        // The lanes of this frame: up to its 0xC0, or all that were read.
        const std::size_t lanes = fends != 0 ? static_cast<std::size_t>(std::countr_zero(fends)) : n;
        if (lanes == 0)
            break;  // at the 0xC0
        const __mmask64 frame = lanes == 64 ? ~__mmask64{0} : (__mmask64{1} << lanes) - 1;
        __mmask64 escapes = _mm512_mask_cmpeq_epi8_mask(frame, bytes, _mm512_set1_epi8(static_cast<char>(kFesc)));
        if ((escapes & (escapes << 1)) != 0)
            break;  // which escapes which is for the byte loop to tell
        const __mmask64 lastLane = __mmask64{1} << (lanes - 1);
        const std::size_t taken = (escapes & lastLane) != 0 ? lanes - 1 : lanes;  // its pair is not in this step
        const __mmask64 take = (escapes & lastLane) != 0 ? frame & ~lastLane : frame;
        escapes &= take;
        const __mmask64 escaped = escapes << 1;
        const __mmask64 isTfend = _mm512_mask_cmpeq_epi8_mask(escaped, bytes, _mm512_set1_epi8(static_cast<char>(kTfend)));
        const __mmask64 isTfesc = _mm512_mask_cmpeq_epi8_mask(escaped, bytes, _mm512_set1_epi8(static_cast<char>(kTfesc)));
        bytes = _mm512_mask_mov_epi8(bytes, isTfend, _mm512_set1_epi8(static_cast<char>(kFend)));
        bytes = _mm512_mask_mov_epi8(bytes, isTfesc, _mm512_set1_epi8(static_cast<char>(kFesc)));
        // An escaped byte that no escape may take is kept as data, and the frame marked.
        badLanes |= escaped & ~(isTfend | isTfesc);
        const __mmask64 keep = take & ~escapes;
        // Compressed in a register and stored whole (the buffer has room): a
        // compressing store to memory is several times slower.
        _mm512_storeu_si512(kept + length, _mm512_maskz_compress_epi8(keep, bytes));
        length += static_cast<std::size_t>(std::popcount(keep));
        p += taken;  // an escape in the last lane opens the next step
        if (lanes < 64)
            break;  // at the 0xC0 (or an escape right before it), or at the end
    }
    r.frameLength = length;
    r.badEscape = r.badEscape || badLanes != 0;
    return p;
}

}  // namespace

const std::uint8_t* UnescapeToFend(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    static const bool canCompress = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                    __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
                                    __builtin_cpu_supports("popcnt");
    return canCompress ? UnescapeByCompress(r, p, end) : p;
}

const std::uint8_t* UnescapeCrowded(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    static const bool canShuffle = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    return canShuffle ? UnescapeByShuffles(r, p, end) : p;
}

#else

const std::uint8_t* UnescapeToFend(KissReader&, const std::uint8_t* p, const std::uint8_t*)
{
    return p;  // the blocks and the byte loop take them all
}

const std::uint8_t* UnescapeCrowded(KissReader&, const std::uint8_t* p, const std::uint8_t*)
{
    return p;  // the byte loop takes them all
}

#endif

}  // namespace qalix::detail
