// SPDX-License-Identifier: MIT
#include "commands/system_locale.h"

#include <QLocale>

namespace qalix {

char SystemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    // A separator of several characters, or one outside ASCII, cannot be held in one char, so such
    // settings give '.'.
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

}  // namespace qalix
