/*
 * Draws a red warning triangle with a white exclamation mark in code and offers it as an icon in
 * three sizes.
 */
#include "ReporterIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace
{
QPixmap WarningSign(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it must be cleared before the corners can show
    // through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.06);
    triangle.lineTo(s * 0.96, s * 0.92);
    triangle.lineTo(s * 0.04, s * 0.92);
    triangle.closeSubpath();
    // The outline grows with the size but never falls below one pixel: 48 gives 2, while 16 would
    // give 0.67 and gets 1.
    painter.setPen(QPen(QColor(120, 0, 0), qMax(1.0, s / 24)));
    painter.setBrush(QColor(214, 28, 28));
    painter.drawPath(triangle);
    // The exclamation mark: a bar and a dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(s * 0.44, s * 0.30, s * 0.12, s * 0.36), s * 0.04, s * 0.04);
    painter.drawEllipse(QRectF(s * 0.435, s * 0.72, s * 0.13, s * 0.13));
    return pixmap;
}
} // namespace

QIcon ReporterIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(WarningSign(size));
    return icon;
}
