// SPDX-License-Identifier: MIT
// Uptime counts whose exact product with the uptime factor lies near a half
// hundredth of a day: where rounding the product in doubles can go either way,
// so the CSV's uptime texts are checked hardest there.
#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "decoder/field_catalogue.h"

namespace qalix::test {

class HalfHundredthCounts {
public:
    /// The counts whose exact product lies within `window` days of a half hundredth.
    explicit HalfHundredthCounts(double window)
    {
        // The factor is units * 10^-11 exactly, so count * units mod 10^9 is where
        // the product lies within its hundredth. With g = gcd(units, 10^9) that is
        // g * (count * a mod m), a = units / g, m = 10^9 / g, and a is invertible mod m.
        const auto units = static_cast<std::uint64_t>(std::llround(kUptimeFactor * 1e11));
        const std::uint64_t perHundredth = 1'000'000'000;
        const std::uint64_t g = std::gcd(units, perHundredth);
        modulus_ = perHundredth / g;
        inverse_ = Inverse(units / g % modulus_, modulus_);
        const auto reach = static_cast<std::uint64_t>(window * 1e11) / g;
        firstResidue_ = perHundredth / 2 / g - reach;
        residues_ = 2 * reach + 1;
    }

    /// Every such count below 2^32.
    std::vector<std::uint32_t> All() const
    {
        std::vector<std::uint32_t> counts;
        for (std::uint64_t i = 0; i < residues_; ++i) {
            for (std::uint64_t count = Lowest(i); count <= 0xFFFFFFFFull; count += modulus_)
                counts.push_back(static_cast<std::uint32_t>(count));
        }
        return counts;
    }

    /// One of them, for any `n`.
    std::uint32_t Pick(std::uint64_t n) const
    {
        const std::uint64_t lowest = Lowest(n % residues_);
        const std::uint64_t copies = (0xFFFFFFFFull - lowest) / modulus_ + 1;
        return static_cast<std::uint32_t>(lowest + n / residues_ % copies * modulus_);
    }

private:
    std::uint64_t Lowest(std::uint64_t i) const { return (firstResidue_ + i) * inverse_ % modulus_; }

    // a^-1 mod m by the extended Euclidean algorithm.
    static std::uint64_t Inverse(std::uint64_t a, std::uint64_t m)
    {
        std::int64_t r0 = static_cast<std::int64_t>(m), r1 = static_cast<std::int64_t>(a), t0 = 0, t1 = 1;
        while (r1 != 0) {
            const std::int64_t q = r0 / r1;
            r0 = std::exchange(r1, r0 - q * r1);
            t0 = std::exchange(t1, t0 - q * t1);
        }
        const auto mm = static_cast<std::int64_t>(m);
        return static_cast<std::uint64_t>((t0 % mm + mm) % mm);
    }

    std::uint64_t modulus_;
    std::uint64_t inverse_;
    std::uint64_t firstResidue_;
    std::uint64_t residues_;
};

}  // namespace qalix::test
