// SPDX-License-Identifier: MIT
#include "commands/frame_listing.h"

#include <cstring>

#include "decoder/address_check.h"
#include "decoder/decimal_digits.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "0x00" to "0xFF": the command column, one copy a line.
constexpr auto kCommandTexts = [] {
    std::array<std::array<char, 4>, 256> texts{};
    for (std::size_t b = 0; b < texts.size(); ++b)
        texts[b] = {'0', 'x', kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    return texts;
}();

// Call signs of damaged frames may hold any byte: keep the listing one line
// per frame and free of tabs. Writes at most 4 characters per byte.
char* WritePrintable(char* to, std::string_view text)
{
    for (unsigned char c : text) {
        if (c >= 0x21 && c < 0x7F && c != '\\') {
            *to++ = static_cast<char>(c);
        } else {
            to[0] = '\\';
            to[1] = 'x';
            to[2] = kHexDigits[c >> 4];
            to[3] = kHexDigits[c & 0x0F];
            to += 4;
        }
    }
    return to;
}

// Offset, length, command, both addresses and the reception time, with their tabs.
constexpr std::size_t kLineHeadRoom = 20 + 1 + 20 + 6 + AddressColumns::kRoom + 1 + kReceptionTimeRoom + 1;
// "duplicate of record " and a number, or "timestamp " and a time.
constexpr std::size_t kFateRoom = 64;
// A tab, "bad escape, longer than 512 bytes" and the line feed.
constexpr std::size_t kLineTailRoom = 64;

// The destination and source columns of one frame: its call signs and SSIDs,
// escaped, with the tab between them.
char* WriteAddressColumns(char* p, std::span<const std::uint8_t> frame)
{
    char address[kAddressTextRoom];
    p = WritePrintable(p, {address, WriteAddressText(address, frame, 2)});
    *p++ = '\t';
    return WritePrintable(p, {address, WriteAddressText(address, frame, 9)});
}

}  // namespace

[[gnu::always_inline]] inline char* AddressColumns::Write(char* p, std::span<const std::uint8_t> frame)
{
    if (frame.size() < 1 + kKeyBytes)
        return WriteAddressColumns(p, frame);
    // Both addresses in two overlapping words.
    std::uint64_t key[2];
    std::memcpy(&key[0], frame.data() + 1, 8);
    std::memcpy(&key[1], frame.data() + 1 + kKeyBytes - 8, 8);
    Entry& entry = entries_[((key[0] ^ (key[1] * 0x9E3779B97F4A7C15u)) * 0xD6E8FEB86659FD93u) >> 56];
    if (entry.length == 0 || entry.key[0] != key[0] || entry.key[1] != key[1]) {
        entry.key[0] = key[0];
        entry.key[1] = key[1];
        entry.length = static_cast<std::uint8_t>(WriteAddressColumns(entry.text.data(), frame) - entry.text.data());
    }
    std::memcpy(p, entry.text.data(), entry.text.size());  // whole: the line's room holds it
    return p + entry.length;
}

namespace {

// The parts of a line below are forced in line wherever they are used:
// calling them cost a sixth of each of the listing's millions of lines.

// The listing's columns up to the fate: offset, length, command byte,
// destination, source and reception time, each followed by a tab.
// `addresses` keeps the columns of frames seen before; a single line goes without.
[[gnu::always_inline]] inline char* WriteLineHead(char* p, const KissFrame& frame,
                                                 const std::optional<std::uint64_t>& receptionTime,
                                                 ReceptionTimeWriter& times, AddressColumns* addresses,
                                                 RisingDecimalWriter& offsets)
{
    p = offsets.Write(p, frame.offset);
    *p++ = '\t';
    p = WriteDecimal(p, frame.length);
    *p++ = '\t';
    // An unreadable line of a text log has no bytes: no command, no addresses.
    if (!frame.bytes.empty()) {
        std::memcpy(p, kCommandTexts[frame.bytes[0]].data(), 4);
        p += 4;
    }
    *p++ = '\t';
    // A timestamp frame carries no AX.25 addresses.
    if (!frame.bytes.empty() && frame.bytes[0] != kTimestampCommand) {
        p = addresses ? addresses->Write(p, frame.bytes) : WriteAddressColumns(p, frame.bytes);
    } else {
        *p++ = '\t';
    }
    *p++ = '\t';
    if (receptionTime)
        p = times.Write(p, *receptionTime);
    *p++ = '\t';
    return p;
}

char* WriteText(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

[[gnu::always_inline]] inline char* WriteFate(char* p, FrameFate fate, const KissFrame& frame,
                                             std::uint64_t recordNumber, std::uint64_t line,
                                             ReceptionTimeWriter& times)
{
    switch (fate) {
    case FrameFate::Beacon:
        return WriteDecimal(WriteText(p, "record "), recordNumber);
    case FrameFate::Timestamp:
        p = WriteText(p, "timestamp");
        if (auto time = TimestampOf(frame.bytes)) {
            *p++ = ' ';
            p = times.WriteAndKeep(p, *time);  // the next frame's received column repeats it
        }
        return p;
    case FrameFate::NotAddressed:
        return WriteText(WriteText(p, "not addressed to "), kBeaconDestination);
    case FrameFate::TooShort:
        return WriteText(p, "too short");
    case FrameFate::Duplicate:
        return WriteDecimal(WriteText(p, "duplicate of record "), recordNumber);
    case FrameFate::UnreadableLine:
        return WriteDecimal(WriteText(p, "unreadable line "), line);
    }
    return p;
}

// A tab, the frame's framing faults and the line feed.
[[gnu::always_inline]] inline char* WriteLineTail(char* p, const KissFrame& frame)
{
    *p++ = '\t';
    if (frame.badEscape)
        p = WriteText(p, "bad escape");
    if (frame.Oversized()) {
        p = WriteText(p, frame.badEscape ? ", longer than " : "longer than ");
        p = WriteText(WriteDecimal(p, kFrameCapacity), " bytes");
    }
    *p++ = '\n';
    return p;
}

}  // namespace

std::string FrameListingHeader()
{
    return "capture\toffset\tlength\tcommand\tdestination\tsource\treceived\tfate\tfaults\n";
}

void AppendFateText(std::string& out, FrameFate fate, const KissFrame& frame, std::uint64_t recordNumber,
                    std::uint64_t line)
{
    char text[kFateRoom];
    ReceptionTimeWriter times;
    out.append(text, WriteFate(text, fate, frame, recordNumber, line, times));
}

std::string FateText(const FrameReport& report)
{
    std::string text;
    AppendFateText(text, report.fate, report.frame, report.record, report.line);
    return text;
}

void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime)
{
    char head[kLineHeadRoom];
    ReceptionTimeWriter times;
    RisingDecimalWriter offsets;
    out.append(head, WriteLineHead(head, frame, receptionTime, times, nullptr, offsets));
    out += fate;
    char tail[kLineTailRoom];
    out.append(tail, WriteLineTail(tail, frame));
}

void FrameLineWriter::Append(TextBuffer& out, std::string_view captureColumn, const ListedFrame& listed)
{
    const KissFrame frame = listed.Frame();
    char* p = out.Room(captureColumn.size() + kLineHeadRoom + kFateRoom + kLineTailRoom);
    p = WriteText(p, captureColumn);
    p = WriteLineHead(p, frame, listed.receptionTime, times_, &addresses_, offsets_);
    p = WriteFate(p, listed.fate, frame, listed.recordNumber, listed.line, times_);
    out.Commit(WriteLineTail(p, frame));
}

}  // namespace qalix
