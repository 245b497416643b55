// SPDX-License-Identifier: MIT
#include "decoder/address_check.h"

#include <gtest/gtest.h>

#include "decoder/beacon_decoder.h"
#include "support/frame_builder.h"

namespace qalix {
namespace {

using test::Bytes;

// Each address byte holds its character in bits 1 to 7. 0xA3 (1010 0011) shifts to 0x51 (0101
// 0001); ShiftRightTimes with 0 or a negative count leaves the byte as it is, and with 2 it takes
// 0xA0 to 0x50 and then to 0x28.
TEST(ShiftRight, DropsBitZeroAndClearsBitSeven)
{
    EXPECT_EQ(ShiftRight(0xFF), 0x7F);
    EXPECT_EQ(ShiftRight(0xA3), 0x51);
    EXPECT_EQ(ShiftRight(0x01), 0x00);
    EXPECT_EQ(ShiftRightTimes(0xA0, 0), 0xA0);
    EXPECT_EQ(ShiftRightTimes(0xA0, -3), 0xA0);
    EXPECT_EQ(ShiftRightTimes(0xA0, 2), 0x28);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ShiftRight(static_cast<std::uint8_t>(b)), b >> 1);
}

struct AddressCase {
    const char* name;
    Bytes frame;
    std::string destination;
    bool beacon;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

// The frame is taken by value, so the base frame stays untouched for the other cases; positions
// count from 1, as in test::SetAt.
Bytes WithByte(Bytes frame, int position, std::uint8_t value)
{
    test::SetAt(frame, position, value);
    return frame;
}

Bytes Destination(const char* call, int ssid) { return test::UiFrame(call, ssid, "N0CALL", 30); }

// Sets bit zero in positions 2 to 7, the six call characters, which sit at vector indexes 1 to 6.
Bytes WithBitZeroSet()
{
    Bytes frame = Destination("QALIX7", 0);
    for (int position = 2; position <= 7; ++position)
        frame[static_cast<std::size_t>(position - 1)] |= 1;
    return frame;
}

class AddressCheck : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressCheck, DecidesLikeTheDestinationText)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(DestinationText(c.frame), c.destination);
    EXPECT_EQ(IsBeaconAddress(c.frame), c.beacon);
}

// Position 1 is the command byte and position 8 the SSID byte. 0x60, 0x61, 0xE0 and 0xE1 differ
// only in bit zero and bit seven, so all four read as SSID 0. Only SSID 0, the upper-case call
// QALIX7 and a command other than 9 make a beacon.
INSTANTIATE_TEST_SUITE_P(
    Address, AddressCheck,
    testing::Values(
        AddressCase{"beacon_ssid_byte_60", WithByte(Destination("QALIX7", 0), 8, 0x60), "QALIX7", true},
        AddressCase{"beacon_ssid_byte_61", WithByte(Destination("QALIX7", 0), 8, 0x61), "QALIX7", true},
        AddressCase{"beacon_ssid_byte_e0", WithByte(Destination("QALIX7", 0), 8, 0xE0), "QALIX7", true},
        AddressCase{"beacon_ssid_byte_e1", WithByte(Destination("QALIX7", 0), 8, 0xE1), "QALIX7", true},
        AddressCase{"any_command_but_9", WithByte(Destination("QALIX7", 0), 1, 0xC0), "QALIX7", true},
        AddressCase{"ssid_1", Destination("QALIX7", 1), "QALIX7-1", false},
        AddressCase{"ssid_15", Destination("QALIX7", 15), "QALIX7-15", false},
        AddressCase{"timestamp_command", WithByte(Destination("QALIX7", 0), 1, 9), "QALIX7", false},
        AddressCase{"bit_zero_ignored", WithBitZeroSet(), "QALIX7", true},
        AddressCase{"lower_case", Destination("qalix7", 0), "qalix7", false},
        AddressCase{"five_characters", Destination("QALIX", 0), "QALIX", false},
        AddressCase{"leading_blank_trimmed", Destination(" QALIX", 0), "QALIX", false},
        AddressCase{"other_station", Destination("APRS", 0), "APRS", false},
        AddressCase{"nul_characters", Bytes{0, 0, 0, 0, 0, 0, 0, 0}, std::string(6, '\0'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressCheck, NulCharactersStayInTheText)
{
    // 0xA2 shifted right is 0x51, the 'Q'; the five NUL characters after it are kept, not trimmed
    // like blanks.
    EXPECT_EQ(DestinationText(Bytes{0, 0xA2, 0, 0, 0, 0, 0, 0x60}), std::string("Q\0\0\0\0\0", 6));
}

TEST(AddressCheck, FrameShorterThanAnAddressIsNeverABeacon)
{
    const Bytes beacon = Destination("QALIX7", 0);
    // Seven bytes, one fewer than the command byte, six characters and the SSID byte need.
    const Bytes cut(beacon.begin(), beacon.begin() + 7);
    EXPECT_FALSE(IsBeaconAddress(cut));
    EXPECT_EQ(ClassifyFrame(cut), FrameFate::TooShort);
}

}  // namespace
}  // namespace qalix
