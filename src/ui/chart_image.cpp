// SPDX-License-Identifier: MIT
#include "ui/chart_image.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace qalix {

namespace {

constexpr int kPngScale = 2;
constexpr int kCssDotsPerInch = 96;

// The source and target rectangles are equal, so the scene is not scaled. For a PNG, only the
// image's device pixel ratio doubles the pixels.
void Render(QGraphicsScene& scene, QPaintDevice& device, QSize size)
{
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(), size), QRectF(QPointF(), size));
}

}  // namespace

QByteArray ChartImage(const RecordStore& store, const PlotSetup& setup, std::optional<XRange> range, QSize size,
                      char decimalPoint, ImageFormat format)
{
    // A chart of its own, so the one on the screen stays as it is.
    QGraphicsScene scene;
    // addItem hands the chart to the scene, which deletes it when the scene goes out of scope at
    // the end of this function.
    auto* chart = new QChart;
    scene.addItem(chart);
    FieldPlot plot(chart, decimalPoint);
    plot.ShowLegendAlways();
    chart->setBackgroundVisible(true);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(8, 6, 8, 6));
    // The geometry is set before Draw, and Draw is given the width in pixels.
    chart->setGeometry(QRectF(QPointF(), size));
    plot.Draw(store, setup, range, size.width());
    QFont titleFont = chart->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    chart->setTitleFont(titleFont);
    chart->setTitle(plot.Caption().trimmed());
    // The layout is activated now so that the title, legend and axes are placed before rendering,
    // without waiting for an event pass.
    chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(), size));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == ImageFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(kCssDotsPerInch);  // a pixel of the screen is a pixel of CSS
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(), size));
        svg.setTitle(plot.Caption().trimmed());
        Render(scene, svg, size);
    } else {
        // A size of 800 x 600 gives a 1600 x 1200 image. Its device pixel ratio of 2 keeps the
        // painting coordinates at 800 x 600.
        QImage image(size * kPngScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kPngScale);
        // The image is filled with white first because a new QImage's pixels are not set.
        image.fill(Qt::white);
        Render(scene, image, size);
        image.save(&buffer, "PNG");
    }
    return bytes;
}

}  // namespace qalix
