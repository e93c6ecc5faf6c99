#include "tools/PanelBar.h"

#include <QLabel>

PanelBar::PanelBar(const QList<int> &widths, QWidget *window) : QStatusBar(window)
{
    setSizeGripEnabled(false);
    for (const int width : widths) {
        auto *panel = new QLabel(this);
        panel->setFixedWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel);
        m_panels << panel;
    }
    setGeometry(0, window->height() - Height, window->width(), Height);
}

void PanelBar::setPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_panels.size())
        m_panels[panel]->setText(text);
}

QString PanelBar::panelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}
