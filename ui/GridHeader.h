#pragma once

#include <QHeaderView>

// A heading row or column of the string grid that tints the section of the crosshair and
// shows a heading's lock mark.
class GridHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

    // Section (0-based) to tint, -1 for none.
    void setHot(int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    static void paintPadlock(QPainter *painter, const QRect &rect, bool alert);

    int m_hot = -1;
};
