// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "store/record_store.h"

namespace qalix {

/// Name of the CSV file that the window writes into the working directory.
inline constexpr const char* kCsvFileName = "all_qalix.csv";

/// Caption of the optional first column with each record's reception time.
inline constexpr const char* kReceptionTimeCaption = "Received (UTC)";

/// The header line: the 33 captions, each followed by ";", then CRLF; with
/// `withReceptionTime` a first cell kReceptionTimeCaption.
std::string CsvHeaderLine(bool withReceptionTime = false);

/// Appends one record line: each value in the pattern "0.00" (an empty cell
/// for no value), each cell followed by ";", then CRLF; with
/// `withReceptionTime` a first cell with the reception time in ISO 8601 UTC
/// (empty when the record has none).
void AppendCsvLine(std::string& out, const BeaconRecord& record, char decimalPoint,
                   bool withReceptionTime = false);

/// The whole CSV file for records 1 to RecordCount() of `store`: records
/// decoded from a frame by CsvLineWriter, others by AppendCsvLine.
std::string CsvText(const RecordStore& store, char decimalPoint);

}  // namespace qalix
