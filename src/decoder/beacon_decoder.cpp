// SPDX-License-Identifier: MIT
#include "decoder/beacon_decoder.h"

#include "decoder/address_check.h"
#include "decoder/field_catalogue.h"
#include "decoder/number_reader.h"
#include "decoder/temp_table.h"

#include <utility>

namespace qalix {

namespace {

// One field, resolved at compile time from its catalogue row: the decoder runs
// once per beacon of captures that hold millions of frames.
template <std::size_t Index>
std::optional<double> DecodeField(std::span<const std::uint8_t> frame)
{
    constexpr FieldSpec field = FieldCatalogue[Index];
    constexpr auto position = static_cast<std::size_t>(field.position);
    if constexpr (field.conversion == Conversion::Count) {
        if (auto count = ReadU16(frame, field.position))
            return static_cast<double>(*count);
        return std::nullopt;
    } else if constexpr (field.conversion == Conversion::Uptime) {
        if (auto counts = ReadU32(frame, field.position))
            return static_cast<double>(*counts) * field.factor;
        return std::nullopt;
    } else {
        if (position > frame.size())
            return std::nullopt;
        const std::uint8_t byte = frame[position - 1];
        if constexpr (field.conversion == Conversion::RawByte) {
            return static_cast<double>(byte);
        } else if constexpr (field.conversion == Conversion::ScaledByte) {
            return static_cast<double>(byte) * field.factor;
        } else if constexpr (field.conversion == Conversion::Temperature) {
            if (auto degrees = LookupTemperature(byte))
                return static_cast<double>(*degrees);
            return std::nullopt;
        } else {
            static_assert(field.conversion == Conversion::SwitchBit);
            return (byte & field.mask) ? 1.0 : 0.0;
        }
    }
}

template <std::size_t... Index>
void DecodeFields(std::span<const std::uint8_t> frame, BeaconRecord& record, std::index_sequence<Index...>)
{
    ((record.values[Index] = DecodeField<Index>(frame)), ...);
}

}  // namespace

FrameFate ClassifyFrame(std::span<const std::uint8_t> frame)
{
    if (!frame.empty() && frame[0] == kTimestampCommand)
        return FrameFate::Timestamp;
    if (frame.size() < static_cast<std::size_t>(kAddressEnd))
        return FrameFate::TooShort;
    // The destination first: other stations' frames are often short and are
    // "not ours" rather than "too short".
    if (!IsBeaconAddress(frame))
        return FrameFate::NotAddressed;
    if (frame.size() < static_cast<std::size_t>(kFirstFieldPosition))
        return FrameFate::TooShort;
    return FrameFate::Beacon;
}

BeaconRecord DecodeBeaconFields(std::span<const std::uint8_t> frame)
{
    BeaconRecord record;
    DecodeFields(frame, record, std::make_index_sequence<FieldCatalogue.size()>{});
    return record;
}

}  // namespace qalix
