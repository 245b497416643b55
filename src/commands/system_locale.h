// SPDX-License-Identifier: MIT
#pragma once

namespace qalix {

/// The decimal separator of the user's regional settings (LC_ALL, LC_NUMERIC,
/// LANG), as Qt reads them; "." when the settings use one that is not a single byte.
char SystemDecimalPoint();

}  // namespace qalix
