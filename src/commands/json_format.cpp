// SPDX-License-Identifier: MIT
#include "commands/json_format.h"

#include <cctype>
#include <charconv>

#include "decoder/field_catalogue.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

// Builds JSON Lines text for beacon records. JsonKey turns a field's caption into a lower-case key
// joined by underscores. AppendJsonLine writes one object per record under those keys, escaping
// the station name through AppendJsonString. JsonKeysHelp wraps the same keys and their units into
// help lines, so the help and the objects name fields alike.
void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Station names come from files: any byte is written so that the line stays valid JSON.
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

std::string JsonKey(int field)
{
    std::string key;
    bool gap = false;
    for (const char* p = Field(field).caption; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            // The empty check drops a leading gap, so " Batt" gives "batt". A trailing gap adds
            // nothing, because "_" is written only before a letter or digit.
            if (gap && !key.empty())
                key += '_';
            key += static_cast<char>(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    return key;
}

void AppendJsonLine(std::string& out, const BeaconRecord& beacon, std::uint64_t record)
{
    out += "{\"record\":" + std::to_string(record) + ",\"received\":";
    if (beacon.receptionTime)
        out += '"' + ReceptionTimeText(*beacon.receptionTime) + '"';
    else
        out += "null";
    if (!beacon.station.empty()) {
        out += ",\"station\":";
        AppendJsonString(out, beacon.station);
    }
    for (int field = 1; field <= kFieldCount; ++field) {
        out += ",\"" + JsonKey(field) + "\":";
        if (const auto& value = beacon.Value(field)) {
            char number[32];
            const auto end = std::to_chars(number, number + sizeof number, *value).ptr;  // shortest exact, always "."
            out.append(number, end);
        } else {
            out += "null";
        }
    }
    out += "}\n";
}

std::string JsonKeysHelp()
{
    std::string help;
    std::string line = " ";
    for (int field = 1; field <= kFieldCount; ++field) {
        std::string item = " " + JsonKey(field);
        if (*Field(field).unit)
            item += std::string(" (") + Field(field).unit + ")";
        item += field < kFieldCount ? "," : "";
        // A new line starts when the item would pass 78 characters; each line begins with a space
        // and each item with another, so items sit two spaces in.
        if (line.size() + item.size() > 78) {
            help += line + "\n";
            line = " ";
        }
        line += item;
    }
    return help + line + "\n";
}

}  // namespace qalix
