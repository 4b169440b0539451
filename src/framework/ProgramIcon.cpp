/*
 * Paints the program icon with QPainter into transparent images of any size, and gathers several
 * sizes into one QIcon. All drawing happens in a 256-unit space scaled to the requested size, so
 * the tile, the three crates and the floor keep their proportions at every size.
 */
#include "ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// One crate in a 256-unit square: body, lid line and a strip of tape.
void drawCrate(QPainter &p, const QRectF &r, const QColor &light, const QColor &dark)
{
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, light.lighter(112));
    body.setColorAt(1, light);
    p.setPen(QPen(dark, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(body);
    p.drawRoundedRect(r, 8, 8);
    // The lid line sits 28% down the crate: for these 76-unit crates about 21 units below the top.
    const qreal lid = r.top() + r.height() * 0.28;
    p.drawLine(QPointF(r.left() + 3, lid), QPointF(r.right() - 3, lid));
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // The tape is a 14-unit strip centred on the crate, running from just under the top edge down
    // to the lid line.
    p.drawRect(QRectF(r.center().x() - 7, r.top() + 3, 14, lid - r.top() - 3));
}

} // namespace

QImage drawProgramIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 256-unit drawing onto size pixels, e.g. 0.125 for a 32-pixel icon.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x2b, 0x4d, 0x8c));
    tile.setColorAt(1, QColor(0x12, 0x24, 0x4f));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // An 8-unit margin on each side leaves the rounded tile 240 units square.
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    const QColor orange(0xf2, 0xa3, 0x3a), orangeEdge(0xa8, 0x62, 0x10);
    const QColor blue(0x55, 0xa6, 0xee), blueEdge(0x1f, 0x5c, 0xa0);
    drawCrate(p, QRectF(86, 40, 84, 76), orange, orangeEdge);
    drawCrate(p, QRectF(40, 126, 84, 76), orange, orangeEdge);
    drawCrate(p, QRectF(132, 126, 84, 76), blue, blueEdge);
    // The floor they stand on.
    p.setBrush(QColor(0xdf, 0xe8, 0xf4));
    // drawCrate left the pen off, so the floor is drawn without an outline.
    p.drawRoundedRect(QRectF(32, 210, 192, 10), 5, 5);
    p.end();
    return img;
}

QIcon programIcon()
{
    QIcon icon;
    // Each size is painted separately, so QIcon can pick an exact match rather than scale one
    // bitmap.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(drawProgramIcon(size)));
    return icon;
}
