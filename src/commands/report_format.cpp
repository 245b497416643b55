// SPDX-License-Identifier: MIT
#include "commands/report_format.h"

#include "decoder/field_catalogue.h"

namespace qalix {

std::string PadRight(std::string_view text, int width)
{
    std::string padded(text);
    // A text already as long as `width` or longer is returned whole.
    if (width > static_cast<int>(padded.size()))
        padded.append(static_cast<std::size_t>(width) - padded.size(), ' ');
    return padded;
}

std::string ReportText(const std::array<std::string, kFieldCount>& valueTexts)
{
    std::string text = std::string(kProgramTitle) + "   " + kAttribution + "\r\n";
    text += std::string(53, '=') + "\r\n";
    text += "\r\n";
    // `left` runs over the odd fields; field `left` sits at valueTexts[left - 1] and its partner
    // at valueTexts[left], and `left < kFieldCount` keeps that partner inside the array.
    for (int left = 1; left < kFieldCount; left += 2) {
        const FieldSpec& a = Field(left);
        const FieldSpec& b = Field(left + 1);
        text += PadRight(a.caption, 32) + PadRight(valueTexts[static_cast<std::size_t>(left - 1)], 10) +
                PadRight(a.unit, 10) + " |  " + PadRight(b.caption, 32) +
                PadRight(valueTexts[static_cast<std::size_t>(left)], 10) + PadRight(b.unit, 8) + "\r\n";
    }
    return text;
}

std::string ReportPathFor(const std::string& capturePath)
{
    const auto slash = capturePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot marks a hidden file, not an extension.
    const auto dot = capturePath.find('.', nameStart + 1);
    if (dot == std::string::npos)
        return capturePath + ".tlm";
    return capturePath.substr(0, dot) + ".tlm";
}

}  // namespace qalix
