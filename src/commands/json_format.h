// SPDX-License-Identifier: MIT
// Beacons as JSON Lines: one object per beacon, for scripts.
#pragma once

#include <cstdint>
#include <string>

#include "store/record_store.h"

namespace qalix {

/// The stable key of field `field` (1 to 33): its caption in lower case,
/// every run of other characters one "_" ("Batt Voltage" -> "batt_voltage",
/// "3.3V Bus Current" -> "3_3v_bus_current").
std::string JsonKey(int field);

/// Appends the object of record number `record`, then a line feed:
/// `record`, `received` (ISO 8601 UTC or null), `station` where known, then
/// every field under its key as a number ("." always, every digit needed to
/// read the same double back) or null for no value.
void AppendJsonLine(std::string& out, const BeaconRecord& beacon, std::uint64_t record);

/// A few lines for the help text: each key with its unit.
std::string JsonKeysHelp();

}  // namespace qalix
