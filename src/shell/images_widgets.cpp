/*
 * Draws the application's pictures with QPainter instead of loading image files. Paint draws each
 * Picture kind inside a 32 x 32 design square. Draw_Icon scales that square to the requested size,
 * renders it once into a transparent pixmap, and caches the icon by kind and size for the rest of
 * the run. Draw_Logo draws an 80 x 80 design square the same way, but draws it again on every
 * call.
 */
#include "shell/images_widgets.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace swx {
namespace {

// A small palette shared by several pictures, so related icons use the same colours.
const QColor Blue(44, 110, 180);
const QColor Dark(70, 70, 70);
const QColor Green(60, 150, 70);
const QColor Red(196, 52, 48);
const QColor Amber(232, 178, 52);
const QColor Teal(30, 140, 140);

// Every picture is drawn in a 32 x 32 design square, scaled to the requested size.
void Paint(QPainter& p, Picture kind)
{
    // Antialiasing is needed because the shapes are drawn at fractional design coordinates and
    // then scaled.
    p.setRenderHint(QPainter::Antialiasing);
    // A thin round-capped outline for the page-like pictures.
    const QPen thin(Dark, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
    case Picture::Info:
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7, 4, 4));
        p.drawRoundedRect(QRectF(14, 13, 4, 12), 1.5, 1.5);
        break;
    case Picture::Options: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 110, 110));
        // The gear is drawn around its centre. The eight teeth are 45 degrees apart, and 8 x 45 =
        // 360, so the loop ends back at the start angle.
        p.translate(16, 16);
        for (int i = 0; i < 8; ++i) {
            // Each tooth reaches from 7 to 14 units out from the centre, that is, up to y 2 of the
            // design square.
            p.drawRoundedRect(QRectF(-2.5, -14, 5, 7), 1, 1);
            p.rotate(45);
        }
        p.drawEllipse(QRectF(-10, -10, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(-4, -4, 8, 8));
        // This clears the whole transform, including the scale that Draw_Icon set, so nothing may
        // be drawn after it in this case.
        p.resetTransform();
        break;
    }
    case Picture::Close:
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case Picture::New_Configuration: {
        // The outline is a page with its top-right corner cut; the two lines after it draw the
        // fold. A green circle with a white plus overlaps the lower right corner.
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(19, 3);
        page.lineTo(25, 9);
        page.lineTo(25, 29);
        page.lineTo(6, 29);
        page.closeSubpath();
        p.setPen(thin);
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.drawLine(QPointF(19, 3), QPointF(19, 9));
        p.drawLine(QPointF(19, 9), QPointF(25, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QRectF(16, 16, 14, 14));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 19.5), QPointF(23, 26.5));
        p.drawLine(QPointF(19.5, 23), QPointF(26.5, 23));
        break;
    }
    // The back of the folder is drawn first, so the front, in a deeper colour, covers its lower
    // part.
    case Picture::Open_Configuration: {
        p.setPen(QPen(QColor(170, 120, 20), 1.2));
        p.setBrush(QColor(240, 200, 90));
        QPainterPath back;
        back.moveTo(3, 8);
        back.lineTo(12, 8);
        back.lineTo(14, 11);
        back.lineTo(27, 11);
        back.lineTo(27, 27);
        back.lineTo(3, 27);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(Amber);
        QPainterPath front;
        front.moveTo(3, 27);
        front.lineTo(7, 15);
        front.lineTo(30, 15);
        front.lineTo(27, 27);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    // The connecting lines are drawn before the three boxes, so the boxes hide the line ends.
    case Picture::Communication:
        p.setPen(QPen(Dark, 1.6));
        p.drawLine(QPointF(16, 9), QPointF(16, 16));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        p.drawLine(QPointF(7, 16), QPointF(7, 21));
        p.drawLine(QPointF(25, 16), QPointF(25, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(10, 2, 12, 8), 1.5, 1.5);
        p.drawRoundedRect(QRectF(1, 21, 12, 8), 1.5, 1.5);
        p.drawRoundedRect(QRectF(19, 21, 12, 8), 1.5, 1.5);
        break;
    case Picture::Opc_Ua:
        p.setPen(QPen(Teal, 1.8));
        p.setBrush(QColor(220, 242, 242));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(10, 3, 12, 26));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        p.drawLine(QPointF(6, 9), QPointF(26, 9));
        p.drawLine(QPointF(6, 23), QPointF(26, 23));
        break;
    case Picture::Sdo_Server:
        // Three units stacked 9 units apart, at y 3, 12 and 21, each 7.5 high, with a green dot
        // near its right end.
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Dark, 1.2));
            p.setBrush(QColor(225, 230, 238));
            p.drawRoundedRect(QRectF(5, 3 + 9 * i, 22, 7.5), 1.5, 1.5);
            p.setPen(Qt::NoPen);
            p.setBrush(Green);
            p.drawEllipse(QRectF(22, 5.5 + 9 * i, 3, 3));
        }
        break;
    case Picture::Sdo_Client:
        p.setPen(QPen(Dark, 1.4));
        p.setBrush(QColor(200, 222, 246));
        p.drawRoundedRect(QRectF(3, 4, 26, 18), 2, 2);
        p.setBrush(Dark);
        p.drawRect(QRectF(14, 22, 4, 4));
        p.drawRoundedRect(QRectF(9, 26, 14, 3), 1, 1);
        break;
    case Picture::Pdo: {
        // Two arrows in opposite directions: a blue one pointing right above a green one pointing
        // left.
        p.setPen(QPen(Blue, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(4, 11), QPointF(26, 11));
        p.drawLine(QPointF(20, 5), QPointF(26, 11));
        p.drawLine(QPointF(20, 17), QPointF(26, 11));
        p.setPen(QPen(Green, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(28, 22), QPointF(6, 22));
        p.drawLine(QPointF(12, 16), QPointF(6, 22));
        p.drawLine(QPointF(12, 28), QPointF(6, 22));
        break;
    }
    case Picture::Eds_File:
        p.setPen(thin);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 20, 26));
        p.setPen(QPen(Blue, 1.6));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(10, 9 + 4 * i), QPointF(i % 2 ? 18 : 22, 9 + 4 * i));
        break;
    case Picture::Data_Map:
        // A grid of bytes, one of them marked in red.
        p.setPen(QPen(Dark, 1));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // Cell (1, 2) is red. Cells where r + c is a multiple of 3 are blue, for example
                // (0, 0), (2, 1) and (3, 3). All others are light grey. Cells of 5.5 at a pitch of
                // 6.5 leave a one-unit gap, so the grid spans x 4 to 29.5.
                p.setBrush(r == 1 && c == 2 ? QColor(215, 30, 30) : (r + c) % 3 == 0 ? Blue : QColor(235, 235, 235));
                p.drawRect(QRectF(4 + 6.5 * c, 4 + 6.5 * r, 5.5, 5.5));
            }
        break;
    case Picture::Update_Device:
        p.setPen(QPen(Dark, 1.2));
        // Four pins at x 9, 13.5, 18 and 22.5. They are drawn before the dark body, which then
        // covers their middles.
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(9 + 4.5 * i, 14), QPointF(9 + 4.5 * i, 31));
        }
        p.drawLine(QPointF(4, 19), QPointF(28, 19));
        p.drawLine(QPointF(4, 26), QPointF(28, 26));
        p.setBrush(QColor(60, 60, 64));
        p.drawRoundedRect(QRectF(7, 16, 18, 13), 1.5, 1.5);
        // A green arrow pointing down onto the chip.
        p.setPen(QPen(Green, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(16, 1), QPointF(16, 11));
        p.drawLine(QPointF(11.5, 6.5), QPointF(16, 11));
        p.drawLine(QPointF(20.5, 6.5), QPointF(16, 11));
        break;
    }
}

} // namespace

QIcon Draw_Icon(Picture kind, int size)
{
    // Each picture is drawn once per size and run; the pictures go with the application object.
    static QHash<QPair<int, int>, QIcon> drawn;
    // The lambda runs only once, so the clean-up routine is registered once. qAddPostRoutine runs
    // it when the application object is destroyed, which frees the cached pixmaps while the GUI
    // still exists.
    static const bool cleared_at_exit = [] {
        qAddPostRoutine([] { drawn.clear(); });
        return true;
    }();
    (void)cleared_at_exit;
    // The key is the kind as an int together with the size, so one picture at two sizes gives two
    // entries.
    const QPair<int, int> key(int(kind), size);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The design square is mapped to the pixmap; at 26 pixels the factor is 26 / 32 = 0.8125.
    p.scale(size / 32.0, size / 32.0);
    Paint(p, kind);
    p.end();
    const QIcon icon(pixmap);
    // Caching the icon means later calls at the same size skip drawing.
    drawn.insert(key, icon);
    return icon;
}

QPixmap Draw_Logo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything after this, gradient included, is in 80-unit design coordinates.
    p.scale(size / 80.0, size / 80.0);
    QLinearGradient g(0, 0, 0, 80);
    g.setColorAt(0, QColor(60, 130, 200));
    g.setColorAt(1, QColor(24, 72, 130));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 76, 76), 14, 14);
    // Two blocks joined by a link: the two sides that the maker's converters join.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 16, 22, 22), 4, 4);
    p.drawRoundedRect(QRectF(46, 42, 22, 22), 4, 4);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath link;
    // The link runs from the right edge of the first block at its mid-height (34, 27) to the top
    // middle of the second block (57, 42).
    link.moveTo(34, 27);
    link.lineTo(57, 27);
    link.lineTo(57, 42);
    p.drawPath(link);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 72, 130));
    // Dark dots on the centres of the two blocks, (23, 27) and (57, 53).
    p.drawEllipse(QRectF(19, 23, 8, 8));
    p.drawEllipse(QRectF(53, 49, 8, 8));
    return pixmap;
}

} // namespace swx
