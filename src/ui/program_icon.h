// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPixmap>

namespace qalix {

/// The program's 64 x 64 picture, painted at run time so that no image file
/// has to travel with the program, with `devicePixelRatio` device pixels to a
/// pixel of the picture: sharp on screens that scale. The about window shows it.
QPixmap ProgramPicture(qreal devicePixelRatio = 1);

/// The window icon: the picture painted for screens of ratio 1, 2 and 4, so
/// that no size of it is ever enlarged from a smaller one.
QIcon ProgramIcon();

}  // namespace qalix
