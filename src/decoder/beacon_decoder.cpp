// SPDX-License-Identifier: MIT
#include "decoder/beacon_decoder.h"

#include "decoder/address_check.h"
#include "decoder/field_reading.h"

#include <algorithm>
#include <utility>

namespace qalix {

namespace {

template <std::size_t Index>
std::optional<double> DecodeField(std::span<const std::uint8_t> frame)
{
    if (auto reading = ReadField<Index>(frame))
        return FieldValue<Index>(*reading);
    return std::nullopt;
}

// The fold expression makes one assignment for each catalogue index, so every field is read and
// converted with its own compile-time Index.
template <std::size_t... Index>
void DecodeFields(std::span<const std::uint8_t> frame, BeaconRecord& record, std::index_sequence<Index...>)
{
    ((record.values[Index] = DecodeField<Index>(frame)), ...);
}

}  // namespace

BeaconRecord DecodeBeaconFields(std::span<const std::uint8_t> frame)
{
    BeaconRecord record;
    DecodeFields(frame, record, std::make_index_sequence<FieldCatalogue.size()>{});
    // A frame longer than the record's fixed frame array is cut to the array's size, and
    // frameLength holds the number of bytes kept, not the frame's own length.
    const std::size_t kept = std::min(frame.size(), record.frame.size());
    std::copy_n(frame.begin(), kept, record.frame.begin());
    record.frameLength = static_cast<std::uint16_t>(kept);
    return record;
}

}  // namespace qalix
