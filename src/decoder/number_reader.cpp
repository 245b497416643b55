// SPDX-License-Identifier: MIT
#include "decoder/number_reader.h"

namespace qalix {

double BytesToNumber(std::span<const std::uint8_t> bytes, int first, int last, bool isUnsigned)
{
    const int size = static_cast<int>(bytes.size());
    if (last <= 0)
        last = size;
    // Up to six bytes every sum is exact; eight still fit, anything longer is no number of ours.
    if (first < 1 || last > size || first > last || last - first >= 8)
        return 0;
    double result = bytes[first - 1];
    double multiplier = 1;
    for (int i = first + 1; i <= last; ++i) {
        multiplier *= 256;
        const int byte = bytes[i - 1];
        if (i == last && !isUnsigned && byte >= 128)
            result += (byte - 256) * multiplier;
        else
            result += byte * multiplier;
    }
    return result;
}

}  // namespace qalix
