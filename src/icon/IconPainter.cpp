// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconPainter.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

const QColor CeilingColour(0x4f, 0x5b, 0x66);
const QColor SpringColour(0x1f, 0x4e, 0x86);
const QColor BlockColour(0xd3, 0x54, 0x00);
const QColor BlockEdgeColour(0x80, 0x33, 0x00);
const QColor BlockLightColour(0xf0, 0x8a, 0x3c);

// Below this size the icon is drawn without antialiasing, pixel by pixel,
// because blended edges would smear the few pixels it has.
constexpr int SmoothFrom = 32;

int scaled(int size, double fraction) { return static_cast<int>(std::lround(size * fraction)); }

// The spring from the bar (@p top) down to the block (@p bottom) as a
// zigzag: a half turn to the right, full turns across, a half turn back to
// the middle. Without antialiasing a pixel is addressed by its integer
// coordinates; with it, an odd pen width is centred on the pixel's middle.
QPolygonF springPath(int size, int top, int bottom, int penWidth)
{
    const bool smooth = size >= SmoothFrom;
    const double middle = smooth && penWidth % 2 == 1 ? 0.5 : 0.0;
    // An odd pen takes the column just left of the middle, an even one straddles it.
    const int column = size / 2 - (penWidth % 2 == 1 ? 1 : 0);
    const double centre = column + middle;
    const double swing = std::max(2, scaled(size, smooth ? 0.17 : 0.13));
    const int halfTurns = size >= 48 ? 6 : 4;
    const double rise = double(bottom - top) / halfTurns;

    QPolygonF path;
    path << QPointF(centre, top);
    for (int i = 0; i < halfTurns; ++i) {
        const double x = i % 2 == 0 ? centre + swing : centre - swing;
        double y = top + rise * (i + 0.5);
        if (!smooth)
            y = std::round(y);
        path << QPointF(x, y);
    }
    path << QPointF(centre, bottom);
    return path;
}

} // namespace

QImage PaintMainIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const bool smooth = size >= SmoothFrom;
    const int penWidth = size <= 24 ? 1 : scaled(size, 1.0 / 20.0);

    // The ceiling: a bar across the top, hatched above where there is room.
    const int barLeft = scaled(size, 0.12);
    const int barTop = std::max(1, scaled(size, 1.0 / 16.0));
    const int barHeight = std::max(2, scaled(size, 0.1));
    const QRect bar(barLeft, barTop, size - 2 * barLeft, barHeight);
    painter.fillRect(bar, CeilingColour);
    if (size >= 48) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CeilingColour, std::max(1, penWidth / 2), Qt::SolidLine, Qt::FlatCap));
        for (int x = bar.left() + barTop; x <= bar.right(); x += 2 * barTop)
            painter.drawLine(QPointF(x, 0), QPointF(x - barTop, barTop));
    }

    // The block, as wide as an even number of pixels so that it is centred.
    const int blockWidth = 2 * scaled(size, 0.28);
    const int blockHeight = scaled(size, 0.3);
    const int blockTop = size - size / 32 - blockHeight;
    const QRect block((size - blockWidth) / 2, blockTop, blockWidth, blockHeight);

    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setPen(QPen(SpringColour, penWidth, Qt::SolidLine, Qt::FlatCap, smooth ? Qt::RoundJoin : Qt::MiterJoin));
    painter.drawPolyline(springPath(size, bar.bottom() + 1, block.top(), penWidth));

    const int edge = std::max(1, scaled(size, 1.0 / 40.0));
    painter.fillRect(block, BlockEdgeColour);
    const QRect inside = block.adjusted(edge, edge, -edge, -edge);
    painter.fillRect(inside, BlockColour);
    if (size >= 32) {
        // A lit top edge gives the block some depth.
        painter.fillRect(QRect(inside.left(), inside.top(), inside.width(), std::max(1, inside.height() / 5)),
                         BlockLightColour);
    }
    return image;
}
