// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QColor>
#include <QRect>

namespace qalix {

/// Window places are kept in twips (1/1440 inch), as the layout was drawn;
/// 15 twips make one pixel at 96 dots per inch.
constexpr int Px(int twips) { return twips / 15; }
inline QRect TwipRect(int left, int top, int width, int height)
{
    return {Px(left), Px(top), Px(width), Px(height)};
}

/// Backgrounds of the value boxes: plain, and the one of the charted field.
inline const QColor kPlainBox{255, 255, 255};
inline const QColor kChartedBox{255, 255, 192};

/// Client area of the main window, in twips.
inline constexpr int kClientWidthTwips = 12405;
inline constexpr int kClientHeightTwips = 10275;

/// One group box of the field panel.
struct GroupSpec {
    const char* name;     ///< objectName, e.g. "Frame2"
    const char* caption;
    int left, top, width, height;  ///< twips, from the client area
};

inline constexpr std::array<GroupSpec, 6> kFieldGroups = {{
    {"Frame2", "EPS", 120, 240, 3975, 2295},
    {"Frame3", "I2C Status", 4200, 240, 3975, 1455},
    {"Frame4", "Satellite Mode", 4200, 1800, 3975, 735},
    {"Frame5", "Satellite State", 120, 2640, 3975, 2535},
    {"Frame6", "Solar Panels", 4200, 2640, 3975, 2535},
    {"Frame7", "Temperatures", 8280, 2640, 3975, 2535},
}};

/// One field row: the field, the index into kFieldGroups and the row's top
/// inside that group box, in twips.
struct FieldRowSpec {
    int field;
    int group;
    int top;
};

// Rows step by 240 twips; the 360-twip steps split voltages from currents
// and counters from switch states.
inline constexpr std::array<FieldRowSpec, 33> kFieldRows = {{
    {5, 0, 360}, {11, 0, 600}, {9, 0, 840}, {7, 0, 1200}, {8, 0, 1440}, {12, 0, 1680}, {10, 0, 1920},
    {4, 1, 360}, {13, 1, 600}, {22, 1, 840}, {27, 1, 1080},
    {1, 2, 360},
    {2, 3, 360}, {3, 3, 600}, {32, 3, 960}, {33, 3, 1200}, {30, 3, 1440}, {31, 3, 1680},
    {14, 4, 360}, {16, 4, 600}, {18, 4, 840}, {20, 4, 1080}, {15, 4, 1440}, {17, 4, 1680}, {19, 4, 1920},
    {21, 4, 2160},
    {6, 5, 360}, {29, 5, 600}, {28, 5, 840}, {23, 5, 1080}, {24, 5, 1320}, {25, 5, 1560}, {26, 5, 1800},
}};

/// The three controls of a row: left, width and height in twips.
inline constexpr int kOptionLeft = 120, kOptionWidth = 2055, kOptionHeight = 315;
inline constexpr int kValueLeft = 2280, kValueWidth = 735, kValueHeight = 285;
inline constexpr int kUnitLeft = 3120, kUnitWidth = 735, kUnitHeight = 255;

inline constexpr int OptionWidth(int field) { return field == 12 ? 1935 : kOptionWidth; }
inline constexpr int UnitWidth(int field) { return field == 3 ? 615 : kUnitWidth; }

}  // namespace qalix
