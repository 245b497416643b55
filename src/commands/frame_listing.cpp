// SPDX-License-Identifier: MIT
#include "commands/frame_listing.h"

#include <charconv>

#include "decoder/address_check.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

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

char* WriteNumber(char* to, std::uint64_t n) { return std::to_chars(to, to + 20, n).ptr; }

// A line is put together in a local buffer and appended once: the listing has
// a line for each of millions of frames.
constexpr std::size_t kAddressRoom = 4 * kAddressTextRoom;  // every character escaped
// Offset, length, command, both addresses and the reception time, with their tabs.
constexpr std::size_t kLineHeadRoom = 20 + 1 + 20 + 6 + kAddressRoom + 1 + kAddressRoom + 1 + kReceptionTimeLength;

}  // namespace

std::string FrameListingHeader()
{
    return "capture\toffset\tlength\tcommand\tdestination\tsource\treceived\tfate\tfaults\n";
}

void AppendFateText(std::string& out, FrameFate fate, const KissFrame& frame, std::uint64_t recordNumber,
                    std::uint64_t line)
{
    switch (fate) {
    case FrameFate::Beacon: {
        char number[20];
        out += "record ";
        out.append(number, WriteNumber(number, recordNumber));
        break;
    }
    case FrameFate::Timestamp:
        out += "timestamp";
        if (auto time = TimestampOf(frame.bytes)) {
            char text[1 + kReceptionTimeLength] = {' '};
            if (WriteReceptionTime(text + 1, *time))
                out.append(text, sizeof text);
            else
                out += ' ' + ReceptionTimeText(*time);
        }
        break;
    case FrameFate::NotAddressed:
        out += "not addressed to ";
        out += kBeaconDestination;
        break;
    case FrameFate::TooShort:
        out += "too short";
        break;
    case FrameFate::Duplicate: {
        char number[20];
        out += "duplicate of record ";
        out.append(number, WriteNumber(number, recordNumber));
        break;
    }
    case FrameFate::UnreadableLine: {
        char number[20];
        out += "unreadable line ";
        out.append(number, WriteNumber(number, line));
        break;
    }
    }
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
    char* p = WriteNumber(head, frame.offset);
    *p++ = '\t';
    p = WriteNumber(p, frame.length);
    *p++ = '\t';
    // An unreadable line of a text log has no bytes: no command, no addresses.
    if (!frame.bytes.empty()) {
        const unsigned command = frame.bytes[0];
        p[0] = '0';
        p[1] = 'x';
        p[2] = kHexDigits[command >> 4];
        p[3] = kHexDigits[command & 0x0F];
        p += 4;
    }
    *p++ = '\t';
    // A timestamp frame carries no AX.25 addresses.
    if (!frame.bytes.empty() && frame.bytes[0] != kTimestampCommand) {
        char address[kAddressTextRoom];
        p = WritePrintable(p, {address, WriteAddressText(address, frame.bytes, 2)});
        *p++ = '\t';
        p = WritePrintable(p, {address, WriteAddressText(address, frame.bytes, 9)});
    } else {
        *p++ = '\t';
    }
    *p++ = '\t';
    if (receptionTime && WriteReceptionTime(p, *receptionTime)) {
        p += kReceptionTimeLength;
        out.append(head, p);
    } else {
        out.append(head, p);
        if (receptionTime)
            out += ReceptionTimeText(*receptionTime);
    }
    out += '\t';
    out += fate;
    out += '\t';
    if (frame.badEscape)
        out += "bad escape";
    if (frame.Oversized()) {
        char capacity[20];
        out += frame.badEscape ? ", longer than " : "longer than ";
        out.append(capacity, WriteNumber(capacity, kFrameCapacity));
        out += " bytes";
    }
    out += '\n';
}

}  // namespace qalix
