// SPDX-License-Identifier: MIT
// A field of a beacon frame read and converted, resolved at compile time from
// the field's catalogue row: the decoder and the CSV line writer both run once
// per beacon of captures that hold millions of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "decoder/field_catalogue.h"
#include "decoder/number_reader.h"
#include "decoder/temp_table.h"

namespace qalix {

/// Field `Index` (row of FieldCatalogue, 0-based) as the frame holds it: its
/// byte, the 16-bit command counter or the 32-bit uptime count; no reading
/// when the frame ends before the field's last byte.
template <std::size_t Index>
std::optional<std::uint32_t> ReadField(std::span<const std::uint8_t> frame)
{
    constexpr FieldSpec field = FieldCatalogue[Index];
    if constexpr (field.conversion == Conversion::Count) {
        return ReadU16(frame, field.position);
    } else if constexpr (field.conversion == Conversion::Uptime) {
        return ReadU32(frame, field.position);
    } else {
        constexpr auto position = static_cast<std::size_t>(field.position);
        if (position > frame.size())
            return std::nullopt;
        return frame[position - 1];
    }
}

/// The engineering value of field `Index` for its reading; none for a
/// temperature byte without a table entry.
template <std::size_t Index>
std::optional<double> FieldValue(std::uint32_t reading)
{
    constexpr FieldSpec field = FieldCatalogue[Index];
    if constexpr (field.conversion == Conversion::RawByte || field.conversion == Conversion::Count) {
        return static_cast<double>(reading);
    } else if constexpr (field.conversion == Conversion::ScaledByte || field.conversion == Conversion::Uptime) {
        return static_cast<double>(reading) * field.factor;
    } else if constexpr (field.conversion == Conversion::Temperature) {
        if (auto degrees = LookupTemperature(static_cast<std::uint8_t>(reading)))
            return static_cast<double>(*degrees);
        return std::nullopt;
    } else {
        static_assert(field.conversion == Conversion::SwitchBit);
        return (reading & field.mask) ? 1.0 : 0.0;
    }
}

}  // namespace qalix
