// SPDX-License-Identifier: MIT
#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace qalix {

QPixmap ProgramPicture(qreal devicePixelRatio)
{
    // Painted in the picture's own 64 x 64 pixels, onto as many device pixels as the screen has.
    QPixmap picture(QSize(64, 64) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // Night sky with the limb of the earth below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 32, 72));
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    QPainterPath sky;
    sky.addRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    p.setClipPath(sky);
    p.setBrush(QColor(40, 120, 200));
    p.drawEllipse(QPointF(14, 92), 52, 44);
    p.setBrush(QColor(70, 160, 90));
    p.drawEllipse(QPointF(4, 70), 14, 8);
    p.setClipping(false);

    // Beacon waves from the satellite towards the ground.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 200, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double r = 8 + 6 * i;
        p.drawArc(QRectF(38 - r, 26 - r, 2 * r, 2 * r), 200 * 16, 50 * 16);
    }

    // The satellite: a body with two solar panels.
    p.translate(40, 22);
    p.rotate(-30);
    p.setPen(QPen(QColor(20, 20, 30), 1));
    p.setBrush(QColor(60, 90, 200));
    p.drawRect(QRectF(-22, -5, 13, 10));
    p.drawRect(QRectF(9, -5, 13, 10));
    p.setPen(QPen(QColor(200, 210, 230), 1));
    p.drawLine(QPointF(-15.5, -5), QPointF(-15.5, 5));
    p.drawLine(QPointF(15.5, -5), QPointF(15.5, 5));
    p.setPen(QPen(QColor(20, 20, 30), 1));
    p.setBrush(QColor(230, 230, 235));
    p.drawRect(QRectF(-8, -7, 16, 14));
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QPointF(0, 0), 3, 3);
    return picture;
}

QIcon ProgramIcon()
{
    // The icon picks among its pixmaps by their device pixels.
    QIcon icon;
    for (const qreal ratio : {1, 2, 4}) {
        QPixmap picture = ProgramPicture(ratio);
        picture.setDevicePixelRatio(1);
        icon.addPixmap(picture);
    }
    return icon;
}

}  // namespace qalix
