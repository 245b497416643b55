// SPDX-License-Identifier: MIT
#include "commands/frame_listing.h"

#include <cstdio>

#include "decoder/address_check.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

// Call signs of damaged frames may hold any byte: keep the listing one line
// per frame and free of tabs.
std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x21 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

std::string FrameListingHeader()
{
    return "capture\toffset\tlength\tcommand\tdestination\tsource\treceived\tfate\tfaults\n";
}

std::string FateText(const FrameReport& report)
{
    const KissFrame& frame = report.frame;
    switch (report.fate) {
    case FrameFate::Beacon:
        return "record " + std::to_string(report.record);
    case FrameFate::Duplicate:
        return "duplicate of record " + std::to_string(report.record);
    case FrameFate::UnreadableLine:
        return "unreadable line " + std::to_string(report.line);
    case FrameFate::Timestamp:
        if (auto time = TimestampOf(frame.bytes))
            return "timestamp " + ReceptionTimeText(*time);
        return "timestamp";
    case FrameFate::NotAddressed:
        return std::string("not addressed to ") + kBeaconDestination;
    case FrameFate::TooShort:
        return "too short";
    }
    return {};
}

void AppendFrameLine(std::string& out, const KissFrame& frame, std::string_view fate,
                     const std::optional<std::uint64_t>& receptionTime)
{
    // An unreadable line of a text log has no bytes: no command, no addresses.
    char command[8] = "";
    if (!frame.bytes.empty())
        std::snprintf(command, sizeof command, "0x%02X", frame.bytes[0]);
    out += std::to_string(frame.offset) + '\t' + std::to_string(frame.length) + '\t' + command + '\t';
    // A timestamp frame carries no AX.25 addresses.
    const bool hasAddresses = !frame.bytes.empty() && frame.bytes[0] != kTimestampCommand;
    if (hasAddresses)
        out += Printable(AddressText(frame.bytes, 2)) + '\t' + Printable(AddressText(frame.bytes, 9));
    else
        out += '\t';
    out += '\t';
    if (receptionTime)
        out += ReceptionTimeText(*receptionTime);
    out += '\t';
    out += fate;
    out += '\t';
    std::string faults;
    if (frame.badEscape)
        faults = "bad escape";
    if (frame.Oversized())
        faults += std::string(faults.empty() ? "" : ", ") + "longer than " + std::to_string(kFrameCapacity) + " bytes";
    out += faults + '\n';
}

}  // namespace qalix
