// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>

namespace qalix {

/// The program's 64 x 64 picture, painted at run time so that no image file
/// has to travel with the program. Used as the window icon and in the about window.
QPixmap ProgramPicture();

}  // namespace qalix
