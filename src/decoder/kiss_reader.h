// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qalix {

inline constexpr std::uint8_t kFend = 0xC0;   // frame delimiter
inline constexpr std::uint8_t kFesc = 0xDB;   // escape
inline constexpr std::uint8_t kTfend = 0xDC;  // escaped 0xC0
inline constexpr std::uint8_t kTfesc = 0xDD;  // escaped 0xDB

/// Decoded bytes kept of one frame; longer frames are read to their end
/// but only their first kFrameCapacity bytes are kept.
inline constexpr std::size_t kFrameCapacity = 512;

/// One complete frame, as handed to the caller of FeedBytes.
struct KissFrame {
    std::span<const std::uint8_t> bytes;  ///< decoded bytes, KISS command byte first, at most kFrameCapacity
    std::size_t length = 0;               ///< decoded length, bytes beyond the capacity included
    std::uint64_t offset = 0;             ///< stream offset of the frame's opening 0xC0
    bool badEscape = false;               ///< an 0xDB was not followed by 0xDC or 0xDD

    bool Oversized() const { return length > kFrameCapacity; }
};

/// What the deframer remembers between blocks. The caller owns it, so each
/// capture starts from a fresh reader and no byte of one file reaches another.
struct KissReader {
    std::array<std::uint8_t, kFrameCapacity> frameBuffer{};
    std::size_t frameLength = 0;   ///< decoded bytes of the frame in progress
    bool inFrame = false;          ///< a 0xC0 has been read; bytes before the first are dropped
    bool escapePending = false;    ///< the previous byte of this frame was 0xDB
    bool badEscape = false;
    std::uint64_t streamOffset = 0;  ///< bytes fed so far
    std::uint64_t frameOffset = 0;   ///< offset of the 0xC0 that opened the frame in progress
};

namespace detail {

// Out of line on purpose: inlined, the compiler turns this bounded copy into
// `rep movs`, whose start-up cost is several times that of the library's
// memcpy for the short runs between escapes.
[[gnu::noinline]] inline void CopyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n)
{
    std::memcpy(to, from, n);
}

// The byte that an escaped byte stands for; bytes that no escape may take stand for themselves.
inline constexpr auto kUnescaped = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<std::uint8_t>(b);
    table[kTfend] = kFend;
    table[kTfesc] = kFesc;
    return table;
}();

// Unescapes byte by byte from an escape on, for as long as escapes keep coming
// (binary telemetry can be full of them); returns where a run of plain bytes
// long enough to search for the next escape with memchr begins.
inline const std::uint8_t* AppendDenseBytes(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    constexpr int kPlainRunToSearch = 8;
    // Locals: a store into the byte buffer could alias any member.
    std::size_t length = r.frameLength;
    bool bad = r.badEscape;
    int plain = 0;
    if (r.escapePending && p < end) {
        const std::uint8_t b = kUnescaped[*p];
        bad |= b == *p;
        if (length < kFrameCapacity)
            r.frameBuffer[length] = b;
        ++length;
        ++p;
    } else if (r.escapePending) {
        return p;
    }
    // An escape and the byte it takes as one step: one decoded byte per step.
    // While the frame buffer has room and an escape's byte lies in the block,
    // no step needs to check either: each step takes at least one byte, so
    // stopping `room` bytes on keeps the buffer from filling.
    std::uint8_t* const kept = r.frameBuffer.data();
    const std::size_t room = length < kFrameCapacity ? kFrameCapacity - length : 0;
    const std::ptrdiff_t left = end - p;
    const std::ptrdiff_t steps = std::min(static_cast<std::ptrdiff_t>(room), left > 0 ? left - 1 : 0);
    const std::uint8_t* const stop = p + steps;
    while (p < stop && plain < kPlainRunToSearch) {
        std::uint8_t b = *p;
        if (b == kFesc) {
            const std::uint8_t escaped = p[1];
            b = kUnescaped[escaped];
            bad |= b == escaped;  // the 0xDB is dropped, the byte kept as data
            p += 2;
            plain = 0;
        } else {
            ++p;
            ++plain;
        }
        kept[length++] = b;
    }
    bool pending = false;
    for (; p < end && plain < kPlainRunToSearch; ++length) {
        std::uint8_t b = *p++;
        if (b == kFesc) {
            if (p == end) {
                pending = true;
                break;
            }
            const std::uint8_t escaped = *p++;
            b = kUnescaped[escaped];
            bad |= b == escaped;  // the 0xDB is dropped, the byte kept as data
            plain = 0;
        } else {
            ++plain;
        }
        if (length < kFrameCapacity)
            r.frameBuffer[length] = b;
    }
    r.frameLength = length;
    r.escapePending = pending;
    r.badEscape = bad;
    return p;
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const std::uint8_t* p)
{
    Bytes16 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// A bit for each byte of `hits` (a comparison's 0xFF or 0), the first byte lowest.
template <class Hits>
inline unsigned HitBits(const Hits& hits)
{
    static_assert(sizeof hits == 16);
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(hits)));  // one instruction
#else
    std::uint8_t bytes[16];
    std::memcpy(bytes, &hits, sizeof bytes);
    unsigned bits = 0;
    for (unsigned i = 0; i < 16; ++i)
        bits |= (bytes[i] & 1u) << i;
    return bits;
#endif
}

// The index of the first byte of `hits` that is set, or 16 if none is.
template <class Hits>
inline std::size_t FirstHit(const Hits& hits)
{
    return static_cast<std::size_t>(std::countr_zero(HitBits(hits) | 0x10000u));
}

// The first 0xC0 or 0xDB in [p, end), or end: the end of a frame without
// escapes, or the first escape, in one pass. Thirty-two bytes at a time, in
// line: frames of other stations and timestamps are short, and a library
// search for each costs more in starting than in searching.
inline const std::uint8_t* FindMark(const std::uint8_t* p, const std::uint8_t* end)
{
    for (; end - p >= 32; p += 32) {
        const Bytes16 first = Load16(p);
        const Bytes16 second = Load16(p + 16);
        const unsigned marks = HitBits((first == kFend) | (first == kFesc)) |
                               HitBits((second == kFend) | (second == kFesc)) << 16;
        if (marks != 0)
            return p + std::countr_zero(marks);
    }
    for (; p < end; ++p) {  // the block's last bytes
        if (*p == kFend || *p == kFesc)
            return p;
    }
    return end;
}

// The first 0xC0 in [p, end), or end.
inline const std::uint8_t* FindFend(const std::uint8_t* p, const std::uint8_t* end)
{
    const void* hit = std::memchr(p, kFend, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const std::uint8_t*>(hit) : end;
}

// Unescapes from `p` on, sixteen bytes at a time, up to the 0xC0 that ends
// the frame, while the frame buffer has room for sixteen more and an
// escape's pair lies before `end`: each block is stored whole and the length
// advanced to its first mark. An escape is taken with its pair; a 0xC0 ends
// the pass, which returns it. Finding the frame's end and unescaping it is
// one pass: a beacon has an escape or two in its 230 bytes. Stops for the
// byte loop where escapes crowd (one right after another, or an escape's pair
// is a mark).
inline const std::uint8_t* AppendBlocks(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    std::uint8_t* const kept = r.frameBuffer.data();
    std::size_t length = r.frameLength;
    bool bad = r.badEscape;
    bool afterEscape = false;
    while (end - p > 16 && length + 16 <= kFrameCapacity) {
        const Bytes16 bytes = Load16(p);
        std::memcpy(kept + length, &bytes, sizeof bytes);
        const std::size_t run = FirstHit((bytes == kFend) | (bytes == kFesc));
        if (run == 16) {
            p += 16;
            length += 16;
            afterEscape = false;
            continue;
        }
        if (run == 0 && afterEscape)
            break;  // escapes come one after another: the byte loop takes them
        p += run;  // at the mark; an escape's pair lies before `end`
        length += run;
        const std::uint8_t escaped = p[1];
        if (*p == kFend || escaped == kFend || escaped == kFesc)
            break;
        afterEscape = true;
        const std::uint8_t b = kUnescaped[escaped];
        bad |= b == escaped;  // the 0xDB is dropped, the byte kept as data
        kept[length++] = b;
        p += 2;
    }
    r.frameLength = length;
    r.badEscape = bad;
    return p;
}

// Appends [p, end), which holds no mark, to the frame buffer as far as it has room.
inline void AppendPlainBytes(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    const auto n = static_cast<std::size_t>(end - p);
    if (r.frameLength < kFrameCapacity)
        CopyBytes(r.frameBuffer.data() + r.frameLength, p, std::min(n, kFrameCapacity - r.frameLength));
    r.frameLength += n;
}

// Unescapes from `p`, with no escape pending, up to the frame's closing
// 0xC0 sixty-four bytes a step where the processor can; returns where it
// stopped: at the 0xC0, or where the blocks or the byte loop must go on.
const std::uint8_t* UnescapeToFend(KissReader& r, const std::uint8_t* p, const std::uint8_t* end);

// Unescapes [p, end), which holds no 0xC0 and no pending escape, where
// escapes crowd, sixteen bytes a step where the processor can; returns where
// it stopped, for the byte loop.
const std::uint8_t* UnescapeCrowded(KissReader& r, const std::uint8_t* p, const std::uint8_t* end);

// Unescapes [p, end) into the frame buffer: by blocks, crowded escapes by
// vector steps, then where they stop (near either end, or at an escape right
// after another) runs without 0xDB are found with memchr and copied whole,
// and escapes taken byte by byte.
inline void AppendFrameBytes(KissReader& r, const std::uint8_t* p, const std::uint8_t* end)
{
    while (p < end) {
        if (!r.escapePending) {
            p = AppendBlocks(r, p, end);
            p = UnescapeCrowded(r, p, end);
            const void* hit = std::memchr(p, kFesc, static_cast<std::size_t>(end - p));
            const auto* esc = static_cast<const std::uint8_t*>(hit);
            AppendPlainBytes(r, p, esc ? esc : end);
            if (!esc)
                return;
            r.escapePending = true;
            p = esc + 1;
        }
        p = AppendDenseBytes(r, p, end);
    }
}

}  // namespace detail

/// Feeds the next block of a capture. Calls `onFrame(const KissFrame&)` for
/// every frame that a 0xC0 of this block completes; empty frames are skipped.
/// Every 0xC0 closes the frame in progress and opens the next, an escape
/// never carries past a 0xC0, and a frame left open at the end of the block
/// is continued by the next call. The frame's bytes are valid during the call only.
template <class OnFrame>
void FeedBytes(KissReader& r, std::span<const std::uint8_t> block, OnFrame&& onFrame)
{
    const std::uint8_t* const begin = block.data();
    const std::uint8_t* const end = begin + block.size();
    const std::uint64_t base = r.streamOffset;
    r.streamOffset += block.size();
    const std::uint8_t* p = begin;

    auto openFrame = [&](const std::uint8_t* fend) {
        r.inFrame = true;
        r.frameLength = 0;
        r.escapePending = false;
        r.badEscape = false;
        r.frameOffset = base + static_cast<std::uint64_t>(fend - begin);
    };

    while (p < end) {
        const std::uint8_t* mark = detail::FindMark(p, end);
        if (!r.inFrame) {
            const std::uint8_t* fend = mark < end && *mark == kFend ? mark : detail::FindFend(mark, end);
            if (fend == end)
                return;  // noise before the first delimiter
            openFrame(fend);
            p = fend + 1;
            continue;
        }
        if (r.frameLength == 0 && !r.escapePending) {
            // Whole frames in this block without escapes, one after another:
            // handed over in place, the reader's state kept in locals meanwhile.
            std::uint64_t frameOffset = r.frameOffset;
            while (mark < end && *mark == kFend) {
                const auto n = static_cast<std::size_t>(mark - p);
                if (n > 0)
                    onFrame(KissFrame{{p, std::min(n, kFrameCapacity)}, n, frameOffset, false});
                frameOffset = base + static_cast<std::uint64_t>(mark - begin);
                p = mark + 1;
                mark = detail::FindMark(p, end);
            }
            r.frameOffset = frameOffset;
        }
        // Escapes, or a frame begun in an earlier block: through the frame
        // buffer, by 64-byte steps up to the frame's end where the processor
        // takes them; else the bytes before the mark are copied whole. Then
        // on by blocks where they can go.
        if (p == end)
            return;
        if (!r.escapePending) {
            const std::uint8_t* unescaped = detail::UnescapeToFend(r, p, end);
            if (unescaped == p) {  // no step taken
                detail::AppendPlainBytes(r, p, mark);
                unescaped = mark;
            }
            p = detail::AppendBlocks(r, unescaped, end);
            mark = p;
        }
        const std::uint8_t* fend = mark < end && *mark == kFend ? mark : detail::FindFend(mark, end);
        if (fend == end) {
            detail::AppendFrameBytes(r, p, end);
            return;
        }
        detail::AppendFrameBytes(r, p, fend);
        if (r.escapePending)
            r.badEscape = true;  // 0xDB right before the closing 0xC0
        if (r.frameLength > 0) {
            const std::size_t kept = std::min(r.frameLength, kFrameCapacity);
            onFrame(KissFrame{{r.frameBuffer.data(), kept}, r.frameLength, r.frameOffset, r.badEscape});
        }
        openFrame(fend);
        p = fend + 1;
    }
}

}  // namespace qalix
