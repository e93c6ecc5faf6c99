#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

// The status bar of the debug assistants: panels of fixed widths (the last one reaching to the
// bar's end), numbered from 0, each a sunken text, docked at the bottom of its window. A text the window wrote in one language
// shows in the other when the language changes.
class PanelBar : public QStatusBar
{
    Q_OBJECT
public:
    PanelBar(const QList<int> &widths, QWidget *window);

    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    static constexpr int Height = 28;

protected:
    void changeEvent(QEvent *event) override;

private:
    QList<QLabel *> m_panels;
};
