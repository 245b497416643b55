// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "commands/text_buffer.h"
#include "decoder/reception_time.h"
#include "store/record_store.h"

namespace qalix {

/// Writes the CSV lines of beacons straight from their frame bytes, the same
/// text as AppendCsvLine of the decoded record. Every field but the command
/// counter and the uptime takes one byte through a fixed conversion, so each
/// has at most 256 cell texts: they are made once, by the conversion and
/// pattern that AppendCsvLine uses, and a line becomes a series of short copies.
class CsvLineWriter {
public:
    explicit CsvLineWriter(char decimalPoint);
    CsvLineWriter(const CsvLineWriter&) = delete;  // cells_ points into tables_
    CsvLineWriter& operator=(const CsvLineWriter&) = delete;

    /// Appends the line that AppendCsvLine makes of DecodeBeaconFields(frame)
    /// with `receptionTime`.
    void AppendLine(TextBuffer& out, std::span<const std::uint8_t> frame,
                    const std::optional<std::uint64_t>& receptionTime, bool withReceptionTime);

private:
    // A cell's text with its ";", copied whole: 16 bytes move at once.
    struct Cell {
        std::array<char, 15> text;
        std::uint8_t length;
    };
    using CellTable = std::array<Cell, 256>;
    // The last cell of a field read from two or four bytes: the command
    // counter and the uptime's hundredths stay the same over many beacons.
    // Their texts fit a Cell: at most "65535.00;" and "298261.62;".
    struct LastCell {
        std::uint64_t hundredths = ~std::uint64_t{0};
        Cell cell{};
    };
    static constexpr std::size_t kCellsRoom = kFieldCount * sizeof(Cell) + 2;

    template <std::size_t Index>
    void AddCellTable(std::array<std::size_t, kFieldCount>& tableOf);
    template <std::size_t Index, std::size_t Extent>
    char* WriteCell(char* to, std::span<const std::uint8_t, Extent> frame);
    template <std::size_t Extent, std::size_t... Index>
    char* WriteCells(char* to, std::span<const std::uint8_t, Extent> frame, std::index_sequence<Index...>);
    char* WriteHundredthsCell(char* to, std::uint64_t hundredths, LastCell& last) const
    {
        if (hundredths != last.hundredths)
            RenewCell(hundredths, last);
        std::memcpy(to, &last.cell, sizeof last.cell);
        return to + last.cell.length;
    }
    // The rare steps, out of line so that each line's cells are made in one run of code.
    void RenewCell(std::uint64_t hundredths, LastCell& last) const;
    char* WritePatternCell(char* to, double value) const;

    char decimalPoint_;
    ReceptionTimeWriter times_;
    std::vector<CellTable> tables_;                         // fields of one conversion share one
    std::array<const Cell*, kFieldCount> cells_{};          // one-byte fields: their table's cells
    std::array<LastCell, kFieldCount> lastCells_{};         // the other fields: their last cell
};

/// The uptime `count` times kUptimeFactor in hundredths of a day, rounded as
/// the pattern "0.00" rounds that product in doubles; no value for the few
/// counts whose product lies too near a half hundredth for whole numbers to tell.
std::optional<std::uint64_t> UptimeHundredths(std::uint32_t count);

}  // namespace qalix
