// TForm1: the window's texts in the language shown.
#include "console/Main.h"

#include "console/RouteBox.h"
#include "ui/Language.h"
#include "ui/Messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// The left panel's width in the window's layout.
constexpr int LeftPanelWidth = 132;
} // namespace

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void TForm1::retranslateUi()
{
    setWindowTitle(Messages::appTitle());
    if (!m_built)
        return; // the controls take their texts when they are made
    for (const auto &[control, source] : m_captions) {
        const QString text = tr(source);
        if (auto *menu = qobject_cast<QMenu *>(control))
            menu->setTitle(text);
        else if (auto *action = qobject_cast<QAction *>(control))
            action->setText(text);
        else if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setText(text);
    }
    ToolButton5->setToolTip(U2->text());
    TakeListBox->setAccessibleName(tr("预选列表"));
    if (m_shown)
        Label8->setText(tr("输\n入\n通\n道"));

    // "All" is entry 0 of the outputs whatever it reads: the bar routes by position.
    if (ComboBox2->count() > 0) {
        const bool showing = ComboBox2->currentIndex() == 0;
        ComboBox2->setItemText(0, tr("All"));
        if (showing)
            ComboBox2->setEditText(ComboBox2->itemText(0));
    }

    for (int panel = 0; panel < 7; ++panel) {
        if (m_panelLabels[panel])
            showLabelledPanel(panel);
        else if (panel < 6) // panel 6 is the matrix's own text
            StatusPanels[panel]->setText(ui::retranslated(StatusPanels[panel]->text()));
    }
    for (int n = 1; n <= 32; ++n) {
        if (m_sceneEntry[n])
            ListBox1->item(n - 1)->setText(sceneEntry(n));
    }
    if (!m_informationLines.isEmpty())
        showInformationLines();
    refreshTake();
    if (RouteBox1->isVisible())
        RouteBoxEdited(RouteBox1->Edit1->text());
    fitLeftPanel();
}

// The layers' heads stand side by side over their boxes, the composite's counted whether a
// "VCA" matrix shows it or not, so that the panel keeps one width from matrix to matrix. The
// panel's other captions fit its width in either language.
void TForm1::fitLeftPanel()
{
    int width = LeftPanelWidth;
    if (ui::language() != ui::Language::Chinese) {
        const QMargins margins = Panel1->layout()->contentsMargins();
        int heads = margins.left() + margins.right() + m_layers->horizontalSpacing() * (m_layers->columnCount() - 1);
        for (int c = 0; c < m_layers->columnCount(); ++c) {
            int column = 0;
            for (int r = 0; r < m_layers->rowCount(); ++r) {
                if (const QLayoutItem *item = m_layers->itemAtPosition(r, c))
                    column = qMax(column, item->widget()->sizeHint().width());
            }
            heads += column;
        }
        width = qMax(width, heads);
    }
    Panel1->setFixedWidth(width);
}

void TForm1::setLabelledPanel(int panel, const char *label, const QString &value)
{
    m_panelLabels[panel] = label;
    m_panelValues[panel] = value;
    showLabelledPanel(panel);
}

void TForm1::showLabelledPanel(int panel)
{
    const QString &value = m_panelValues[panel];
    StatusPanels[panel]->setText(tr(m_panelLabels[panel]) + (panel == 4 ? connectionModeName(value) : value));
}

// The stored mode by its name; a mode the console does not know shows as it is stored.
QString TForm1::connectionModeName(const QString &mode) const
{
    if (mode == QString::fromUtf8(link::DeviceLink::Serial))
        return tr("串口");
    if (mode == QString::fromUtf8(link::DeviceLink::Network))
        return tr("网口");
    if (mode == QString::fromUtf8(link::DeviceLink::Offline))
        return tr("离线模式");
    return mode;
}
