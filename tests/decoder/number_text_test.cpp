// SPDX-License-Identifier: MIT
#include "decoder/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decimal_digits.h"
#include "decoder/field_catalogue.h"
#include "decoder/field_text.h"

namespace qalix {
namespace {

// Rounding is done on the value cut to 15 significant digits, with halves going away from zero and
// no digit grouping. For example, 255 * 0.03921568 is 9.9999984 and gives 10.00, and 0.00006944 at
// four decimals gives 0.0001.
TEST(PatternText, RoundsTheFifteenDigitValueHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, "0.00"},
        {12, 2, "12.00"},
        {-21, 2, "-21.00"},
        {3.142, 2, "3.14"},
        {2, 2, "2.00"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.675, 2, "2.68"},     // 2.67499999... in binary, 2.675 to 15 digits
        {1.005, 2, "1.01"},
        {0.005, 2, "0.01"},
        {0.0049, 2, "0.00"},
        {-0.001, 2, "0.00"},   // no "-0.00"
        {9.995, 2, "10.00"},
        {255 * 0.03921568, 2, "10.00"},
        {255 * 7.84313, 2, "2000.00"},
        {1234567.891, 2, "1234567.89"},  // no digit grouping
        {1e20, 2, "100000000000000000000.00"},
        {123456789012345678.0, 2, "123456789012346000.00"},  // 15 significant digits
        {2.5, 4, "2.5000"},
        {0.99999994, 4, "1.0000"},
        {6.944444e-05, 4, "0.0001"},
        {0.00005, 4, "0.0001"},
        {2.5, 0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals);
        EXPECT_EQ(PatternText(c.value, c.decimals, '.'), c.text);
    }
    // The third argument is the separator written in place of the decimal point.
    EXPECT_EQ(PatternText(7.5, 2, ','), "7,50");
    EXPECT_EQ(PatternText(-3.14159, 4, ','), "-3,1416");
}

// Every digit count, at and beside each power of ten, and every number below 100 000.
TEST(WriteDecimal, WritesWhatToCharsWrites)
{
    // Compares against std::to_chars. 20 chars hold UINT64_MAX, the longest value at 20 digits,
    // and WriteDecimal returns the end of what it wrote.
    auto check = [](std::uint64_t n) {
        char expected[20];
        char written[20];
        const std::string want(expected, std::to_chars(expected, expected + 20, n).ptr);
        ASSERT_EQ(std::string(written, WriteDecimal(written, n)), want) << n;
    };
    for (std::uint64_t n = 0; n < 100'000; ++n)
        check(n);
    for (std::uint64_t power = 10; power <= 10'000'000'000'000'000'000u; power *= 10) {
        for (std::uint64_t n : {power - 1, power, power + 1, power * 2 - 1, power * 5})
            check(n);
        // 10^19 is above UINT64_MAX / 10, so another multiply would wrap; the loop ends on this
        // power.
        if (power > UINT64_MAX / 10)
            break;
    }
    check(UINT64_MAX);
    check(std::uint64_t{1} << 63);
}

// Offsets as a listing writes them: rising by a frame's length, across ten
// thousands and powers of ten, then falling back and jumping (a next capture).
TEST(RisingDecimalWriter, WritesWhatWriteDecimalWrites)
{
    std::vector<std::uint64_t> numbers;
    // The step grows from 1 to 251 with n % 251, crossing each ten thousand at varied points.
    for (std::uint64_t n = 0; n < 3'000'000; n += 1 + n % 251)
        numbers.push_back(n);
    for (std::uint64_t n = 9'999'999'000; n < 10'000'001'000; n += 97)
        numbers.push_back(n);
    for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{9999}, std::uint64_t{10'000}, std::uint64_t{10'000},
                            std::uint64_t{123'456'789}, std::uint64_t{5}, UINT64_MAX, UINT64_MAX - 1,
                            std::uint64_t{10'001}, std::uint64_t{19'999}, std::uint64_t{20'000}})
        numbers.push_back(n);
    // One writer is reused across the whole list, so any state it keeps between numbers is tested
    // on rises, repeats, falls and UINT64_MAX.
    RisingDecimalWriter writer;
    for (std::uint64_t n : numbers) {
        char expected[20];
        char written[20];
        ASSERT_EQ(std::string(written, writer.Write(written, n)), std::string(expected, WriteDecimal(expected, n)))
            << n;
    }
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and -0.4 gives 0 with no sign.
TEST(WholeNumberText, SendsHalvesToEven)
{
    const std::pair<double, const char*> cases[] = {
        {2.5, "2"}, {3.5, "4"}, {-2.5, "-2"}, {-0.4, "0"}, {-61, "-61"},
        {156, "156"}, {65535, "65535"}, {32768, "32768"}, {0.5, "0"}, {1.5, "2"}};
    for (auto [value, text] : cases)
        EXPECT_EQ(WholeNumberText(value), text) << value;
}

// The field number picks the display. It is a status word, as with field 1, which reads SAFE only
// for 0 and NORMAL for any other value. Otherwise it is a whole number, or four or two decimals.
// An absent value is n/a for every kind.
TEST(FieldText, FollowsEachFieldsDisplayRule)
{
    struct Case {
        int field;
        std::optional<double> value;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "SAFE"},      {1, 1, "NORMAL"},   {1, 0.5, "NORMAL"}, {1, -1, "NORMAL"},
        {4, 0, "OK"},        {13, 3, "WARNING"}, {22, 0, "OK"},      {27, 255, "WARNING"},
        {30, 1, "ON"},       {31, 0, "OFF"},     {33, 2, "OFF"},
        {2, 65535, "65535"}, {2, 258, "258"},    {6, -61, "-61"},    {28, 200, "200"},
        {3, 2.5, "2.5000"},  {3, 0.99999994, "1.0000"},
        {5, 3.142, "3.14"},  {7, 0.125, "0.13"}, {21, 2, "2.00"},
        {5, std::nullopt, "n/a"}, {1, std::nullopt, "n/a"}, {30, std::nullopt, "n/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        EXPECT_EQ(FieldText(c.field, c.value, '.'), c.text);
    }
    EXPECT_EQ(FieldText(5, 7.5, ','), "7,50");
}

// Days become seconds rounded to whole seconds before days and the clock are split. 6.944444e-05
// days is 5.9999996 s and shows 6 s, and 0.99999994 days is about 86399.995 s, which rounds up to
// a whole day.
TEST(UptimeText, RoundsToWholeSecondsBeforeSplittingDays)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        {2.5, "2 d 12:00:00"},
        {6.944444e-05, "0 d 00:00:06"},
        {0.99999994, "1 d 00:00:00"},
        {0, "0 d 00:00:00"},
        {1.0 + 3661.0 / 86400, "1 d 01:01:01"},
        {0.5 / 86400, "0 d 00:00:00"},  // exactly half a second stays down
        {4294967295.0 * 6.944444e-05, "298261 d 14:22:01"},
        {std::nullopt, "n/a"},
    };
    // An absent value is traced as -1.
    for (const auto& [days, text] : cases)
        EXPECT_EQ(UptimeText(days), text) << (days ? *days : -1);
}

}  // namespace
}  // namespace qalix
