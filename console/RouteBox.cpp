/*
 * A floating frame that holds a typing field, a candidate list and a note. Text edits go out
 * through edited, and the main window answers with setCandidates. setCandidates keeps its lines in
 * the list's row order, so choose can map the current row back to an output and an input and emit
 * chosen. Keys typed in the field drive the list through the event filter. The box hides itself
 * and emits closed on Escape or when focus moves elsewhere in its window.
 */
#include "console/RouteBox.h"

#include "ui/Handler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

RouteBox::RouteBox(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("RouteBox"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#RouteBox { background-color: palette(window); border: 1px solid #404040; }"));

    Label1 = new QLabel(this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Edit1 = new QLineEdit(this);
    // The filter lets Escape, Enter, Up and Down act on the box and the list instead of the field.
    Edit1->installEventFilter(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setFocusPolicy(Qt::NoFocus); // the keys stay with the typing field
    Label2 = new QLabel(this);

    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(Label2);
    layout->addWidget(ListBox1, 1);

    connect(Edit1, &QLineEdit::textEdited, this, &RouteBox::edited);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, ui::guarded([this] { choose(); }));
    // Focus changes across the whole application reach onFocusChanged, which decides whether the
    // box closes.
    connect(qApp, &QApplication::focusChanged, this, &RouteBox::onFocusChanged);
    retranslateUi();
    hide();
}

// The candidates and the note are the main window's, which shows them anew itself.
void RouteBox::retranslateUi()
{
    Label1->setText(tr("快速路由"));
    Edit1->setPlaceholderText(tr("输入 输出，如 3 12 或 摄像 投影2"));
}

void RouteBox::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void RouteBox::setCandidates(const QList<Line> &lines, const QString &note)
{
    // Kept in step with the list rows, so row k is m_lines[k].
    m_lines = lines;
    ListBox1->clear();
    for (const Line &line : lines)
        ListBox1->addItem(line.text);
    if (!lines.isEmpty())
        ListBox1->setCurrentRow(0);
    Label2->setText(note);
    Label2->setVisible(!note.isEmpty());
    fitHeight();
}

// As high as its candidates need, up to a dozen lines; the list scrolls for the rest.
void RouteBox::fitHeight()
{
    const int row = ListBox1->count() > 0 ? ListBox1->sizeHintForRow(0) : ListBox1->fontMetrics().height() + 2;
    // The list shows between 3 and 12 rows: no candidates still reserves 3 rows, and 20 candidates
    // get 12 rows and scroll.
    ListBox1->setFixedHeight(qBound(3, int(ListBox1->count()), 12) * row + 2 * ListBox1->frameWidth());
    // The layout is activated first so that its size hint counts the new list height.
    layout()->activate();
    resize(width(), qMin(layout()->sizeHint().height(), m_maxHeight));
}

void RouteBox::openOver(const QRect &area)
{
    // The width is clamped to 200..620: an area 1000 wide gives 620, and one 300 wide gives 260.
    const int width = qMin(620, qMax(200, area.width() - 40));
    m_maxHeight = qMax(120, area.height() - 60);
    // The box is centred horizontally, 48 pixels below the area's top, and setCandidates then
    // shrinks it to what the content needs.
    setGeometry(area.left() + (area.width() - width) / 2, area.top() + 48, width, m_maxHeight);
    Edit1->clear();
    setCandidates({}, QString());
    show();
    raise();
    Edit1->setFocus();
}

void RouteBox::closeBox()
{
    // A hidden box emits nothing, so closed comes once for each closing.
    if (!isVisible())
        return;
    hide();
    emit closed();
}

void RouteBox::choose()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= m_lines.size())
        return; // nothing matches: nothing is sent
    const Line line = m_lines.at(row);
    emit chosen(line.output, line.input);
}

bool RouteBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int rows = ListBox1->count();
        switch (key->key()) {
        case Qt::Key_Escape:
            closeBox();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ui::runHandler([this] { choose(); });
            return true;
        case Qt::Key_Down:
            if (rows > 0)
                ListBox1->setCurrentRow((ListBox1->currentRow() + 1) % rows);
            return true;
        case Qt::Key_Up:
            if (rows > 0)
                ListBox1->setCurrentRow((ListBox1->currentRow() + rows - 1) % rows);
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// The box goes when the operator turns to something else, as a pop-up does; a window of
// its own coming up (a message) leaves it.
void RouteBox::onFocusChanged(QWidget *, QWidget *now)
{
    // Focus moving to a widget outside the box but in the same window closes it; focus going to
    // another window, or to no widget, leaves it open.
    if (isVisible() && now && now != this && !isAncestorOf(now) && now->window() == window())
        closeBox();
}
