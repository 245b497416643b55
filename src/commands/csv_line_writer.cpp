// SPDX-License-Identifier: MIT
#include "commands/csv_line_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "decoder/decimal_digits.h"
#include "decoder/field_reading.h"
#include "decoder/number_text.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

constexpr bool IsOneByteField(const FieldSpec& field)
{
    return field.conversion != Conversion::Count && field.conversion != Conversion::Uptime;
}

// Every cell text of a one-byte field, ";" included, fits a Cell: the raw
// bytes, temperatures and switch states do, and so must the scaled bytes.
static_assert(std::all_of(FieldCatalogue.begin(), FieldCatalogue.end(), [](const FieldSpec& field) {
    return field.conversion != Conversion::ScaledByte || (field.factor >= 0 && 255 * field.factor < 1e10);
}));

// The uptime factor is the double nearest to kUptimeUnits / 10^11: the exact
// product of a count and the decimal factor is a whole number of 10^-11 days.
constexpr std::uint64_t kUptimeUnits = static_cast<std::uint64_t>(kUptimeFactor * 1e11 + 0.5);
static_assert(static_cast<double>(kUptimeUnits) / 1e11 == kUptimeFactor);
constexpr std::uint64_t kUnitsPerHundredth = 1'000'000'000;
constexpr std::uint64_t kHalfHundredth = kUnitsPerHundredth / 2;
// Products nearer than this to a half hundredth are left to the doubles (see UptimeHundredths).
constexpr std::uint64_t kUndecided = 1000;

// "d.dd" of a whole number of hundredths, then ";".
char* WriteHundredths(char* to, std::uint64_t hundredths, char decimalPoint)
{
    to = WriteDecimal(to, hundredths / 100);
    to[0] = decimalPoint;
    WriteTwoDigits(to + 1, static_cast<unsigned>(hundredths % 100));
    to[3] = ';';
    return to + 4;
}

}  // namespace

std::optional<std::uint64_t> UptimeHundredths(std::uint32_t count)
{
    // The pattern path takes d = double(count) * kUptimeFactor, then d to 15
    // significant digits (w), then rounds w half up at the hundredths. Against
    // the exact product v: the factor is within 2^-53 of its decimal, relative,
    // and the product rounding adds as much, so |d - v| < 2.3e-16 v < 7e-11
    // (v < 3e5 days); 15 digits move d by at most half a unit of the 15th
    // digit, 5e-10 below 10^6. So |w - v| < 6e-10, and where v lies at least
    // kUndecided units (1e-8) from a half hundredth, w rounds as v does. Exact
    // halves fall within that distance too: left to the doubles.
    const std::uint64_t units = count * kUptimeUnits;  // below 2^55
    const std::uint64_t rest = units % kUnitsPerHundredth;
    if (rest + kUndecided > kHalfHundredth && rest < kHalfHundredth + kUndecided)
        return std::nullopt;
    return units / kUnitsPerHundredth + (rest > kHalfHundredth ? 1 : 0);
}

CsvLineWriter::CsvLineWriter(char decimalPoint) : decimalPoint_(decimalPoint)
{
    std::array<std::size_t, kFieldCount> tableOf{};
    [this, &tableOf]<std::size_t... Index>(std::index_sequence<Index...>) {
        (AddCellTable<Index>(tableOf), ...);
    }(std::make_index_sequence<kFieldCount>{});
    // Now that tables_ no longer grows: each one-byte field's cells.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (IsOneByteField(FieldCatalogue[i]))
            cells_[i] = tables_[tableOf[i]].data();
    }
}

template <std::size_t Index>
void CsvLineWriter::AddCellTable(std::array<std::size_t, kFieldCount>& tableOf)
{
    constexpr FieldSpec field = FieldCatalogue[Index];
    if constexpr (IsOneByteField(field)) {
        // A field converted as an earlier one shows the same texts.
        for (std::size_t earlier = 0; earlier < Index; ++earlier) {
            const FieldSpec& other = FieldCatalogue[earlier];
            if (other.conversion == field.conversion && other.factor == field.factor && other.mask == field.mask) {
                tableOf[Index] = tableOf[earlier];
                return;
            }
        }
        CellTable& table = tables_.emplace_back();
        for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
            std::string text;
            if (const auto value = FieldValue<Index>(byte))
                AppendPatternText(text, *value, 2, decimalPoint_);
            text += ';';
            Cell& cell = table[byte];
            std::copy(text.begin(), text.end(), cell.text.begin());
            cell.length = static_cast<std::uint8_t>(text.size());
        }
        tableOf[Index] = tables_.size() - 1;
    }
}

[[gnu::noinline]] void CsvLineWriter::RenewCell(std::uint64_t hundredths, LastCell& last) const
{
    last.hundredths = hundredths;
    char* const text = last.cell.text.data();
    last.cell.length = static_cast<std::uint8_t>(WriteHundredths(text, hundredths, decimalPoint_) - text);
}

[[gnu::noinline]] char* CsvLineWriter::WritePatternCell(char* to, double value) const
{
    std::string text;
    AppendPatternText(text, value, 2, decimalPoint_);
    text += ';';
    std::memcpy(to, text.data(), text.size());  // at most "298261.62;"
    return to + text.size();
}

template <std::size_t Index, std::size_t Extent>
char* CsvLineWriter::WriteCell(char* to, std::span<const std::uint8_t, Extent> frame)
{
    constexpr FieldSpec field = FieldCatalogue[Index];
    const std::optional<std::uint32_t> reading = ReadField<Index>(std::span<const std::uint8_t>(frame));
    if (!reading) {
        *to = ';';
        return to + 1;
    }
    if constexpr (field.conversion == Conversion::Count) {
        return WriteHundredthsCell(to, std::uint64_t{*reading} * 100, lastCells_[Index]);
    } else if constexpr (field.conversion == Conversion::Uptime) {
        static_assert(field.factor == kUptimeFactor);
        if (const auto hundredths = UptimeHundredths(*reading))
            return WriteHundredthsCell(to, *hundredths, lastCells_[Index]);
        return WritePatternCell(to, *FieldValue<Index>(*reading));
    } else {
        const Cell& cell = cells_[Index][*reading];
        std::memcpy(to, &cell, sizeof cell);
        return to + cell.length;
    }
}

template <std::size_t Extent, std::size_t... Index>
char* CsvLineWriter::WriteCells(char* to, std::span<const std::uint8_t, Extent> frame,
                                std::index_sequence<Index...>)
{
    ((to = WriteCell<Index>(to, frame)), ...);
    return to;
}

void CsvLineWriter::AppendLine(TextBuffer& out, std::span<const std::uint8_t> frame,
                               const std::optional<std::uint64_t>& receptionTime, bool withReceptionTime)
{
    if (withReceptionTime) {
        char* to = out.Room(kReceptionTimeRoom + 1);
        if (receptionTime)
            to = times_.Write(to, *receptionTime);
        *to++ = ';';
        out.Commit(to);
    }
    char* to = out.Room(kCellsRoom);
    // A frame that reaches every field, as nearly all do: with its length
    // known at compile time, no field checks it.
    if (frame.size() >= kBeaconBytesKept)
        to = WriteCells(to, frame.first<kBeaconBytesKept>(), std::make_index_sequence<kFieldCount>{});
    else
        to = WriteCells(to, frame, std::make_index_sequence<kFieldCount>{});
    to[0] = '\r';
    to[1] = '\n';
    out.Commit(to + 2);
}

}  // namespace qalix
