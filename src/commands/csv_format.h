// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "store/record_store.h"

namespace qalix {

/// Name of the CSV file that the window writes into the working directory.
inline constexpr const char* kCsvFileName = "all_qalix.csv";

/// The header line: the 33 captions, each followed by ";", then CRLF.
std::string CsvHeaderLine();

/// Appends one record line: each value in the pattern "0.00" (an empty cell
/// for no value), each cell followed by ";", then CRLF.
void AppendCsvLine(std::string& out, const BeaconRecord& record, char decimalPoint);

/// The whole CSV file for records 1 to RecordCount() of `store`.
std::string CsvText(const RecordStore& store, char decimalPoint);

}  // namespace qalix
