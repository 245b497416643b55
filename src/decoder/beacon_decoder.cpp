// SPDX-License-Identifier: MIT
#include "decoder/beacon_decoder.h"

#include "decoder/address_check.h"
#include "decoder/field_catalogue.h"
#include "decoder/number_reader.h"
#include "decoder/temp_table.h"

namespace qalix {

namespace {

std::optional<double> DecodeField(const FieldSpec& field, std::span<const std::uint8_t> frame)
{
    const int position = field.position;
    if (field.conversion == Conversion::Count) {
        if (auto count = ReadU16(frame, position))
            return static_cast<double>(*count);
        return std::nullopt;
    }
    if (field.conversion == Conversion::Uptime) {
        if (auto counts = ReadU32(frame, position))
            return static_cast<double>(*counts) * field.factor;
        return std::nullopt;
    }
    if (static_cast<std::size_t>(position) > frame.size())
        return std::nullopt;
    const std::uint8_t byte = frame[static_cast<std::size_t>(position - 1)];
    switch (field.conversion) {
    case Conversion::RawByte:
        return static_cast<double>(byte);
    case Conversion::ScaledByte:
        return static_cast<double>(byte) * field.factor;
    case Conversion::Temperature:
        if (auto degrees = LookupTemperature(byte))
            return static_cast<double>(*degrees);
        return std::nullopt;
    case Conversion::SwitchBit:
        return (byte & field.mask) ? 1.0 : 0.0;
    case Conversion::Count:
    case Conversion::Uptime:
        break;
    }
    return std::nullopt;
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
    for (const FieldSpec& field : FieldCatalogue)
        record.Value(field.number) = DecodeField(field, frame);
    return record;
}

}  // namespace qalix
