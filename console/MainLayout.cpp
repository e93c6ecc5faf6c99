/*
 * Builds the main window's widgets: the menu bar, the tool bar with its channel selectors, the
 * left panel of layer boxes, function switches, presets and channel information, the routing area
 * with the crosspoint grid, the take panel and the matrix tabs, and the seven-panel status bar.
 * Most visible texts are created empty and handed to caption with a QT_TR_NOOP source, and the
 * language code later sets their words. Each control's signal reaches its TForm1 handler through
 * ui::handler. Order matters: buildToolBar mirrors actions that buildMenus creates, and
 * buildTakePanel attaches keys to StringGrid1, so the grid must exist before it is called.
 */
#include "console/Main.h"

#include "console/MouseUpCheckBox.h"
#include "console/RouteBox.h"

#include "ui/Handler.h"
#include "ui/LazyIcon.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A heading of a panel: plain, or white on dark grey, centred, in a single border.
QLabel *panelHeading(bool dark, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Only the dark heading gets the centring, box frame and colours; a plain heading is a bare
    // QLabel whose text comes from caption.
    if (dark) {
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setStyleSheet(QStringLiteral("background-color: #404040; color: white;"));
    }
    return label;
}

} // namespace

void TForm1::buildMenus()
{
    // QMainWindow::menuBar creates the bar on its first call, so every menu below lands on the
    // same bar.
    QMenuBar *bar = menuBar();

    // Every caption is set by retranslateUi, in the language shown.
    const auto menu = [this, bar](const char *title) { return caption(bar->addMenu(QString()), title); };
    // A null icon path gives an action with no image, as for the timeout, language and about
    // items.
    const auto item = [this](QMenu *into, const char *icon, const char *text) {
        QAction *action = icon ? into->addAction(ui::lazyIcon(QLatin1String(icon)), QString()) : into->addAction(QString());
        return caption(action, text);
    };

    // QT_TR_NOOP only marks the source for translation; the "&" in each source gives the
    // translated title its mnemonic.
    QMenu *system = menu(QT_TR_NOOP("系统(&S)"));
    U1 = item(system, ":/icons/users.svg", QT_TR_NOOP("用户管理(&U)..."));
    N6 = item(system, ":/icons/history.svg", QT_TR_NOOP("历史操作指令(&H)"));
    // N11 keeps the separator's action, which addSeparator returns.
    N11 = system->addSeparator();
    E2 = item(system, ":/icons/exit.svg", QT_TR_NOOP("退出(E)..."));

    QMenu *tools = menu(QT_TR_NOOP("调试工具(&T)"));
    S1 = item(tools, ":/icons/serial.svg", QT_TR_NOOP("串口调试助手(&S)..."));
    N9 = item(tools, ":/icons/network.svg", QT_TR_NOOP("网络调试助手(&N)..."));
    N8 = item(tools, nullptr, QT_TR_NOOP("设置通讯超时时间..."));

    QMenu *matrices = menu(QT_TR_NOOP("矩阵管理(&M)"));
    N4 = item(matrices, ":/icons/matrix.svg", QT_TR_NOOP("矩阵编辑(&V)"));

    // The two-stage take and undo; the take starts off, so a click routes as it always has.
    QMenu *routing = menu(QT_TR_NOOP("路由(&R)"));
    TakeAction = item(routing, ":/icons/take.svg", QT_TR_NOOP("预选(&P)"));
    // Checkable so that the toggled connection further down carries the on/off state to
    // TakeActionToggled.
    TakeAction->setCheckable(true);
    routing->addSeparator();
    UndoAction = item(routing, ":/icons/undo.svg", QT_TR_NOOP("撤销(&Z)"));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = item(routing, ":/icons/redo.svg", QT_TR_NOOP("重做(&Y)"));
    RedoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Undo and redo start disabled, and the tool buttons built from them follow, because
    // setDefaultAction ties a button's enabled state to its action.
    UndoAction->setEnabled(false);
    RedoAction->setEnabled(false);

    QMenu *language = menu(QT_TR_NOOP("语言(&L)"));
    N12 = item(language, nullptr, QT_TR_NOOP("中文(&C)"));
    N15 = item(language, nullptr, QT_TR_NOOP("英文(&E)"));

    QMenu *help = menu(QT_TR_NOOP("帮助(&H)"));
    U2 = item(help, ":/icons/guide.svg", QT_TR_NOOP("用户指南(&U)..."));
    N10 = item(help, nullptr, QT_TR_NOOP("关于(&A)..."));

    connect(U1, &QAction::triggered, this, ui::handler(this, &TForm1::U1Click));
    connect(N6, &QAction::triggered, this, ui::handler(this, &TForm1::N6Click));
    connect(E2, &QAction::triggered, this, ui::handler(this, &TForm1::E2Click));
    connect(S1, &QAction::triggered, this, ui::handler(this, &TForm1::S1Click));
    connect(N9, &QAction::triggered, this, ui::handler(this, &TForm1::N9Click));
    connect(N8, &QAction::triggered, this, ui::handler(this, &TForm1::N8Click));
    connect(N4, &QAction::triggered, this, ui::handler(this, &TForm1::N4Click));
    connect(N12, &QAction::triggered, this, ui::handler(this, &TForm1::N12Click));
    connect(N15, &QAction::triggered, this, ui::handler(this, &TForm1::N15Click));
    connect(U2, &QAction::triggered, this, ui::handler(this, &TForm1::U2Click));
    connect(N10, &QAction::triggered, this, ui::handler(this, &TForm1::N10Click));
    // toggled, unlike triggered, is also emitted when code calls setChecked, so a programmatic
    // change of the take mode runs the handler as well.
    connect(TakeAction, &QAction::toggled, this, ui::handler(this, &TForm1::TakeActionToggled));
    connect(UndoAction, &QAction::triggered, this, ui::handler(this, &TForm1::UndoActionClick));
    connect(RedoAction, &QAction::triggered, this, ui::handler(this, &TForm1::RedoActionClick));
    // With the default window context, F1 works anywhere in the window and runs the same handler
    // as the user guide menu item.
    auto *guideKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(guideKey, &QShortcut::activated, this, ui::handler(this, &TForm1::U2Click));
}

void TForm1::buildToolBar()
{
    // The string is the tool bar's window title; setMovable(false) keeps the bar fixed in place.
    ToolBar2 = addToolBar(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFixedHeight(30);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Each button mirrors its menu item: same image, same enabled state, same handler.
    auto mirror = [this](QAction *item) {
        // setDefaultAction gives the button its action's icon, tool tip, enabled and checked
        // state, and clicking it triggers the action, so no separate connection is needed.
        auto *button = new QToolButton(ToolBar2);
        button->setDefaultAction(item);
        button->setAutoRaise(true);
        ToolBar2->addWidget(button);
        // A separator follows each mirrored button, so they stand apart on the bar.
        ToolBar2->addSeparator();
        return button;
    };
    // These actions are set only by buildMenus, which must therefore have run first.
    ToolButton1 = mirror(U1);
    ToolButton2 = mirror(N4);
    ToolButton3 = mirror(S1);
    ToolButton7 = mirror(N9);
    ToolButton11 = mirror(N6);
    // The user guide button shows the guide's image and has a handler of its own.
    ToolButton5 = new QToolButton(ToolBar2);
    ToolButton5->setIcon(U2->icon()); // its tool tip: retranslateUi
    ToolButton5->setAutoRaise(true);
    ToolBar2->addWidget(ToolButton5);
    connect(ToolButton5, &QToolButton::clicked, this, ui::handler(this, &TForm1::ToolButton5Click));
    ToolBar2->addSeparator();
    // A checkable action makes its tool button checkable, so this button shows whether the take
    // mode is on.
    ToolButtonTake = mirror(TakeAction);
    ToolButtonUndo = mirror(UndoAction);
    ToolButtonRedo = mirror(RedoAction);

    // The leading and trailing spaces belong to the source text and space the labels out on the
    // bar.
    ToolBar2->addWidget(caption(new QLabel(ToolBar2), QT_TR_NOOP("      输入通道")));
    ComboBox1 = new QComboBox(ToolBar2);
    ComboBox1->setEditable(true);
    // NoInsert keeps typed text from becoming a new entry, so positions stay fixed: ComboBox2
    // holds "All" at index 0 and output n at index n, and findText on "12" gives output 12.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(60);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addWidget(caption(new QLabel(ToolBar2), QT_TR_NOOP("        输出通道     ")));
    ComboBox2 = new QComboBox(ToolBar2);
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->setMinimumWidth(60);
    ToolBar2->addWidget(ComboBox2);
    Button1 = caption(new QPushButton(ToolBar2), QT_TR_NOOP("通道选择"));
    ToolBar2->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm1::Button1Click));
    // Choosing a channel shows it on the grid.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, ui::handler(this, &TForm1::ComboBox1Change));
    // On an editable combo box currentTextChanged is also emitted while text is typed, so the
    // handlers run on each keystroke as well as on a choice from the list.
    connect(ComboBox2, &QComboBox::currentTextChanged, this, ui::handler(this, &TForm1::ComboBox2Change));
    // The focused combo box hands its keys straight to its line edit, past any filter of the
    // line edit's own: both are filtered.
    for (QComboBox *box : {ComboBox1, ComboBox2}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
}

QWidget *TForm1::buildLeftPanel()
{
    auto *panel = new QFrame(this);
    Panel1 = panel;
    panel->setObjectName(QStringLiteral("Panel1"));
    // The same 132 as LeftPanelWidth in the language code; a change must go to both places.
    panel->setFixedWidth(132); // wider for English heads that need it (fitLeftPanel)
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);

    auto heading = [this, panel](const char *text, bool dark) { return caption(panelHeading(dark, panel), text); };
    auto label = [this, panel](const char *text) { return caption(new QLabel(panel), text); };
    v->addWidget(heading(QT_TR_NOOP("矩阵控制"), true));

    // m_layers is kept so that fitLeftPanel can measure its columns; row 0 holds the three layer
    // heads in columns 1 to 3 and row 1 the output label and one box under each head.
    auto *layers = m_layers = new QGridLayout;
    layers->addWidget(label(QT_TR_NOOP("视频 ")), 0, 1);
    layers->addWidget(label(QT_TR_NOOP("音频 ")), 0, 2);
    // Label2 is kept so that the composite head can be hidden together with CheckBox1 when the
    // matrix is not of the "VCA" type.
    Label2 = label(QT_TR_NOOP("复合"));
    layers->addWidget(Label2, 0, 3);
    layers->addWidget(label(QT_TR_NOOP("输出")), 1, 0);
    // CheckBox3, CheckBox4 and CheckBox1 sit under the video, audio and composite heads in that
    // order.
    CheckBox3 = new QCheckBox(panel);
    CheckBox4 = new QCheckBox(panel);
    CheckBox1 = new QCheckBox(panel);
    layers->addWidget(CheckBox3, 1, 1);
    layers->addWidget(CheckBox4, 1, 2);
    layers->addWidget(CheckBox1, 1, 3);
    v->addLayout(layers);
    // A box's state set by the program runs its handler too, so ActiveLayers follows.
    connect(CheckBox3, &QCheckBox::toggled, this, ui::handler(this, &TForm1::CheckBox3Click));
    connect(CheckBox4, &QCheckBox::toggled, this, ui::handler(this, &TForm1::CheckBox4Click));
    connect(CheckBox1, &QCheckBox::toggled, this, ui::handler(this, &TForm1::CheckBox1Click));

    auto *line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);

    // The switches send on a mouse release only: the status reply sets them silently.
    auto functionBox = [this, panel, v](const char *text, auto mouseUp) {
        auto *box = caption(new MouseUpCheckBox(QString(), panel), text);
        connect(box, &MouseUpCheckBox::MouseUp, this, ui::handler(this, mouseUp));
        v->addWidget(box);
        return box;
    };
    CheckBox5 = functionBox(QT_TR_NOOP("节电模式"), &TForm1::CheckBox5MouseUp);
    CheckBox6 = functionBox(QT_TR_NOOP("静音状态"), &TForm1::CheckBox6MouseUp);
    CheckBox7 = functionBox(QT_TR_NOOP("止像状态"), &TForm1::CheckBox7MouseUp);

    v->addWidget(heading(QT_TR_NOOP("预置信息列表"), false));
    ListBox1 = new QListWidget(panel);
    // MultiSelection lets a click toggle a preset without Ctrl, so several entries can be selected
    // at once.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    resetPresetList(); // "1:NULL" to "32:NULL" before any matrix is loaded
    // A stretch of 2 against the channel memo's 1 gives the preset list two thirds of the spare
    // height.
    v->addWidget(ListBox1, 2);
    auto *presetButtons = new QHBoxLayout;
    Button4 = caption(new QPushButton(panel), QT_TR_NOOP("存储"));
    Button5 = caption(new QPushButton(panel), QT_TR_NOOP("调用"));
    presetButtons->addWidget(Button4);
    presetButtons->addWidget(Button5);
    v->addLayout(presetButtons);
    connect(Button4, &QPushButton::clicked, this, ui::handler(this, &TForm1::Button4Click));
    connect(Button5, &QPushButton::clicked, this, ui::handler(this, &TForm1::Button5Click));

    v->addWidget(heading(QT_TR_NOOP("通道信息"), false));
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The background is set by both a palette role and a style sheet, so the read-only memo is
    // painted in the button colour.
    Memo1->setBackgroundRole(QPalette::Button);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: palette(button); }"));
    v->addWidget(Memo1, 1);

    Button2 = caption(new QPushButton(panel), QT_TR_NOOP("更新状态"));
    Button3 = caption(new QPushButton(panel), QT_TR_NOOP("机器复位"));
    v->addWidget(Button2);
    v->addWidget(Button3);
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, ui::handler(this, &TForm1::Button3Click));

    // ListBox2 and ListBox3 receive the input and output channel descriptions when a matrix loads;
    // they and Memo2 are children of the panel but never join its layout, and they stay hidden.
    ListBox2 = new QListWidget(panel);
    ListBox3 = new QListWidget(panel);
    Memo2 = new QPlainTextEdit(panel);
    for (QWidget *hidden : {static_cast<QWidget *>(ListBox2), static_cast<QWidget *>(ListBox3),
                            static_cast<QWidget *>(Memo2)}) {
        hidden->setVisible(false);
    }
    return panel;
}

QWidget *TForm1::buildRoutingArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("Panel3"));
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *page = new QFrame(area);
    page->setFrameShape(QFrame::StyledPanel);
    // Row 0 holds the output heading over the grid, row 1 the vertical input heading and the grid,
    // and column 2 the take panel spanning both rows.
    auto *grid = new QGridLayout(page);
    auto *outputHead = caption(new QLabel(page), QT_TR_NOOP("输出通道"));
    QFont headFont = outputHead->font();
    headFont.setBold(true);
    headFont.setPointSize(12);
    outputHead->setFont(headFont);
    grid->addWidget(outputHead, 0, 1, Qt::AlignLeft);
    // Label8 starts empty; its newline-separated characters make a vertical caption once the
    // language code fills it.
    Label8 = new QLabel(page);
    Label8->setFont(headFont);
    Label8->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(Label8, 1, 0, Qt::AlignTop);

    StringGrid1 = new StringGrid(page);
    QFont gridFont = StringGrid1->font();
    gridFont.setBold(true);
    gridFont.setPointSize(12);
    StringGrid1->setFont(gridFont);
    // Cells default to 40 by 40 pixels at the 12-point bold font.
    StringGrid1->setDefaultColWidth(40);
    StringGrid1->setDefaultRowHeight(40);
    grid->addWidget(StringGrid1, 1, 1);
    grid->addWidget(buildTakePanel(page), 0, 2, 2, 1);
    // Only the grid's row and column stretch, so the headings and the take panel keep their size.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    // allow is passed on by reference, so StringGrid1SelectCell can decide whether the cell may be
    // selected.
    StringGrid1->onSelectCell = [this](int col, int row, bool &allow) {
        ui::runHandler([&] { StringGrid1SelectCell(col, row, allow); });
    };
    connect(StringGrid1, &StringGrid::mouseMoved, this, ui::handler(this, &TForm1::StringGrid1MouseMove));
    StringGrid1->setCrosshair(true); // the operator follows an output down to its input

    // The route box: Ctrl+K anywhere in the window, "/" on the grid.
    RouteBox1 = new RouteBox(page);
    connect(RouteBox1, &RouteBox::edited, this, ui::handler(this, &TForm1::RouteBoxEdited));
    connect(RouteBox1, &RouteBox::chosen, this, ui::handler(this, &TForm1::RouteBoxChosen));
    auto *anywhere = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(anywhere, &QShortcut::activated, this, ui::handler(this, &TForm1::openRouteBox));
    // Qt::WidgetShortcut makes "/" open the box only while the grid itself has the focus, so "/"
    // typed into a selector stays text.
    auto *onGrid = new QShortcut(QKeySequence(Qt::Key_Slash), StringGrid1, nullptr, nullptr, Qt::WidgetShortcut);
    connect(onGrid, &QShortcut::activated, this, ui::handler(this, &TForm1::openRouteBox));
    connect(StringGrid1, &StringGrid::mouseWheelDown, this, ui::handler(this, &TForm1::StringGrid1MouseWheelDown));
    connect(StringGrid1, &StringGrid::mouseWheelUp, this, ui::handler(this, &TForm1::StringGrid1MouseWheelUp));

    // The tabs sit under the page with their rounded edge facing down; one tab is made for each
    // catalogue entry.
    TabControl1 = new QTabBar(area);
    TabControl1->setShape(QTabBar::RoundedSouth);
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(true);
    // The wheel would switch matrices (closing the open link) without the operator choosing.
    TabControl1->installEventFilter(this);
    // RebuildTabs blocks this signal while it refills the tabs, so a rebuild alone does not load a
    // matrix here.
    connect(TabControl1, &QTabBar::currentChanged, this, ui::handler(this, &TForm1::tabChosen));

    outer->addWidget(page, 1);
    outer->addWidget(TabControl1);
    return area;
}

QWidget *TForm1::buildTakePanel(QWidget *parent)
{
    TakePanel1 = new QFrame(parent);
    TakePanel1->setObjectName(QStringLiteral("TakePanel1"));
    TakePanel1->setFrameShape(QFrame::StyledPanel);
    // The fixed width keeps the grid from shifting when the panel's list contents change.
    TakePanel1->setFixedWidth(240);
    auto *v = new QVBoxLayout(TakePanel1);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(caption(panelHeading(true, TakePanel1), QT_TR_NOOP("预选列表")));
    TakeListBox = new QListWidget(TakePanel1); // its accessible name: retranslateUi
    v->addWidget(TakeListBox, 1);
    auto *buttons = new QHBoxLayout;
    TakeButton = caption(new QPushButton(TakePanel1), QT_TR_NOOP("执行"));
    TakeCancelButton = caption(new QPushButton(TakePanel1), QT_TR_NOOP("取消"));
    buttons->addWidget(TakeButton);
    buttons->addWidget(TakeCancelButton);
    v->addLayout(buttons);
    // Both buttons start disabled, in line with the take keys that are disabled below.
    TakeButton->setEnabled(false);
    TakeCancelButton->setEnabled(false);
    connect(TakeButton, &QPushButton::clicked, this, ui::handler(this, &TForm1::TakeButtonClick));
    connect(TakeCancelButton, &QPushButton::clicked, this, ui::handler(this, &TForm1::TakeCancelButtonClick));
    // In the take mode, Enter takes and Escape cancels while the grid or the take's list has
    // the keyboard; elsewhere (the selectors, the route box) the keys keep their own meaning.
    for (QWidget *where : {static_cast<QWidget *>(StringGrid1), static_cast<QWidget *>(TakePanel1)}) {
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            // WidgetWithChildrenShortcut fires while the focus is in the widget or any child;
            // Return and Enter cover the main and the keypad key, giving six shortcuts in
            // m_takeKeys.
            auto *take = new QShortcut(QKeySequence(key), where, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
            connect(take, &QShortcut::activated, this, ui::handler(this, &TForm1::TakeButtonClick));
            m_takeKeys << take;
        }
        auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), where, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(cancel, &QShortcut::activated, this, ui::handler(this, &TForm1::TakeCancelButtonClick));
        m_takeKeys << cancel;
    }
    // All six keys start disabled; each has a parent widget, so clearing m_takeKeys alone would
    // not delete them.
    for (QShortcut *key : m_takeKeys)
        key->setEnabled(false);
    // The panel starts hidden, so the grid takes its space.
    TakePanel1->setVisible(false);
    return TakePanel1;
}

void TForm1::buildStatusBar()
{
    // Minimum widths in pixels; panel 6 also gets stretch factor 1 and takes the rest of the bar.
    static const int widths[7] = {250, 100, 100, 150, 170, 300, 50};
    for (int i = 0; i < 7; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(StatusPanels[i], i == 6 ? 1 : 0);
    }
    // Panel 3 and 5 are the link's; panel 6 shows what the matrix says it is.
    setLabelledPanel(0, QT_TR_NOOP("名称："), QString());
    setLabelledPanel(1, QT_TR_NOOP("规格："), QString());
    setLabelledPanel(2, QT_TR_NOOP("类型："), QString());
    // Panels 3 to 5 hold plain text, which the language code passes through ui::retranslated;
    // panel 4 becomes a labelled panel once a matrix loads.
    StatusPanels[3]->setText(tr("联机状态：OffLine"));
    StatusPanels[4]->setText(tr("通信方式："));
    StatusPanels[5]->setText(tr("通信状态："));
    // The version text is a literal and is never translated.
    StatusPanels[6]->setText(QStringLiteral("Ver: 2.00"));
}

