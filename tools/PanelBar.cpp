/*
 * A status bar built from a list of widths: each width adds a sunken QLabel, fixed in width except
 * the last, which gets only a minimum and a stretch factor. Panels are addressed by index; an
 * index out of range is ignored when writing and reads as an empty string. On a language change
 * each panel's text is passed through ui::retranslated.
 */
#include "tools/PanelBar.h"

#include "ui/Language.h"

#include <QEvent>
#include <QLabel>

PanelBar::PanelBar(const QList<int> &widths, QWidget *window) : QStatusBar(window)
{
    setSizeGripEnabled(false);
    for (const int width : widths) {
        auto *panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // The last panel reaches to the end of the bar, as a status bar's last panel does.
        const bool last = m_panels.size() == widths.size() - 1;
        if (last)
            panel->setMinimumWidth(width);
        else
            panel->setFixedWidth(width);
        addWidget(panel, last ? 1 : 0);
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

void PanelBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        for (QLabel *panel : m_panels)
            panel->setText(ui::retranslated(panel->text()));
}
