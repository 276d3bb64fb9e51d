/*
 * Draws the window icon into a transparent 32 x 32 premultiplied image with antialiasing: a
 * dark-green-outlined rounded tile, then a white-outlined triangle filled with kBackColor on top;
 * windowIcon wraps that image as a pixmap-backed icon.
 */
#include "app/WindowIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/Colors.h"

namespace app {

// A green rounded tile with a peach play triangle, the window's own colours.
QImage windowIconImage() {
    QImage image(kWindowIconSize, kWindowIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(QColor(0, 80, 0), 1.0));
    painter.setBrush(colorFromBgr(0x00008000));
    // The 1-pixel pen is centred on an edge running from 1.5 to 30.5, so the stroke covers pixels
    // 1 to 31 and stays inside the 32-pixel image.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);

    QPainterPath triangle;
    triangle.moveTo(12, 8);
    triangle.lineTo(24, 16);
    triangle.lineTo(12, 24);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(255, 255, 255), 1.0));
    painter.setBrush(colorFromBgr(kBackColor));
    painter.drawPath(triangle);
    return image;
}

QIcon windowIcon() { return QIcon(QPixmap::fromImage(windowIconImage())); }

}  // namespace app
