// SPDX-License-Identifier: MIT
#pragma once

namespace qalix {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was
/// started without, before anything else opens a file: otherwise the next
/// file opened (an output) would take that number and receive whatever is
/// written to standard error or output. Each is opened in the other direction
/// (the input for writing, the outputs for reading), so a read or write on a
/// closed stream still fails as it would have, and is reported, instead of
/// quietly vanishing. Call it first in main. Returns false when /dev/null
/// cannot be opened; the program should then end.
bool OpenClosedStandardDescriptors();

}  // namespace qalix
