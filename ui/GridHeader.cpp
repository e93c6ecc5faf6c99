#include "ui/GridHeader.h"

#include "ui/StringGridModel.h"

#include <QPainter>

#include <utility>

namespace {

// The crosshair's tint of a heading: lighter than the body's.
QColor headingTint() { return QColor(150, 200, 255, 90); }

} // namespace

void GridHeader::setHot(int section)
{
    if (section == m_hot)
        return;
    const int before = std::exchange(m_hot, section);
    if (before >= 0)
        updateSection(before);
    if (section >= 0)
        updateSection(section);
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The section's own painting leaves the painter clipped to nothing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex == m_hot)
        painter->fillRect(rect, headingTint());
    if (orientation() == Qt::Horizontal) {
        if (const int mark = model()->headerData(logicalIndex, Qt::Horizontal, HeadingMarkRole).toInt())
            paintPadlock(painter, rect, mark == 2);
    }
}

// A padlock in the heading's top right corner: amber, or red over a red line along the
// heading's foot when alert, so that it reads without colour too.
void GridHeader::paintPadlock(QPainter *painter, const QRect &rect, bool alert)
{
    const QColor colour = alert ? QColor(0xff, 0x52, 0x52) : QColor(0xff, 0xc4, 0x00);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal w = 10, h = 8;
    const QRectF body(rect.right() - w - 3, rect.top() + 9, w, h);
    painter->setPen(QPen(colour, 1.8));
    painter->setBrush(Qt::NoBrush);
    painter->drawArc(QRectF(body.left() + 2, body.top() - 5.5, w - 4, 10), 0, 180 * 16);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(body, 1.5, 1.5);
    if (alert)
        painter->fillRect(QRect(rect.left() + 1, rect.bottom() - 3, rect.width() - 2, 3), colour);
    painter->restore();
}
