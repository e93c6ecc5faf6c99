#pragma once

#include "console/Locks.h"
#include "console/MouseUpCheckBox.h"
#include "console/RouteRequest.h"
#include "console/TakeList.h"
#include "console/UndoHistory.h"
#include "core/CrosspointTable.h"
#include "link/DeviceLink.h"
#include "store/MatrixRecord.h"
#include "store/Table.h"

#include <QMainWindow>
#include <QMap>

#include <array>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QTabBar;
class QToolBar;
class QMenu;
class QTimer;
class QToolButton;
class ModelChanges;
class RouteBox;
class StringGrid;
class TForm8;
class TForm9;
namespace store {
class TableWatch;
}

using store::MatrixRecord;

// The operator console: owns the loaded matrix, its crosspoint table and its device link.
// One class over several files, one concern each (see the sections below).
class TForm1 : public QMainWindow, public link::LinkHost
{
    Q_OBJECT
public:
    // programFolder: the folder of the tables' KorvathDB, with a trailing "/"; empty means
    // the folder of the running executable.
    // controls: when the window's menus, tool bar, panels, grid and status bar are made, in
    // the constructor or later by buildWindow() (at the latest when the window is shown).
    enum class Controls { Now, Later };
    explicit TForm1(const QString &programFolder = QString(), QWidget *parent = nullptr,
                    Controls controls = Controls::Now);
    ~TForm1() override;

    // Makes the window's controls once; nothing when they exist.
    void buildWindow();
    void setVisible(bool visible) override;

    // ---- Main.cpp: start-up, show and close, the role, the windows it opens, link host.
    void FormCreate();
    void FormShow();
    void FormClose();

    void U1Click();  // user manager
    void N6Click();  // command history
    void E2Click();  // exit
    void S1Click();  // serial debug assistant
    void N9Click();  // network debug assistant
    void N4Click();  // matrix editor
    void N12Click(); // Chinese
    void N15Click(); // English
    void U2Click();  // user guide, also F1
    void ToolButton5Click();

    void AddHistoryEntry(const QString &matrixName, const QString &command);

    // The windows this one opens; the program entry creates them and hands them over.
    QDialog *Form2 = nullptr; // serial debug assistant
    QDialog *Form3 = nullptr; // matrix editor
    QDialog *Form4 = nullptr; // user manager
    QDialog *Form5 = nullptr; // network debug assistant
    TForm8 *Form8 = nullptr;  // preset store dialog
    TForm9 *Form9 = nullptr;  // command history
    QDialog *FormGuide = nullptr; // user guide, shown beside this window

    void setPanelText(int panel, const QString &text) override;
    QString panelText(int panel) const override;
    void showInfoBox(const QString &text) override;

    // ---- MainLoading.cpp: tabs and loading a matrix.
    void TabControl1Change();
    void DelegateTabControl1Change();
    // Empties the tabs and adds one per catalogue row in key order, the first one current;
    // the grid shows only when there is a matrix. Nothing is loaded.
    void RebuildTabs();

    // ---- MainRefresh.cpp: reading the matrix's state back.
    bool ParseStatusReply();
    void RefreshStatus(const QString &successMessage, const QString &failureMessage);
    void DelegateButton2Click(QObject *sender, bool afterPresetRecall);
    void Button2Click();
    void RedrawGrid();
    void deviceUpdate() override;

    // ---- MainRouting.cpp: layer boxes, grid routing, channel selection bar.
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox1Click();
    void StringGrid1SelectCell(int column, int row, bool &allow);
    bool DelegateStringGrid1SelectCell(QObject *sender, int output, int input, bool fromGrid, bool &allow);
    void StringGrid1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    // The channel information box for a cell, an input's heading (column 0) or an output's
    // heading (row 0).
    void showChannelInformation(int column, int row);
    void StringGrid1MouseWheelDown();
    void StringGrid1MouseWheelUp();
    // The key filters answer true for a key that is dropped.
    bool ComboBox1KeyPress(QEvent *event);
    bool ComboBox2KeyPress(QEvent *event);
    void Button1Click();
    void DisconnectOutput(int output);

    // ---- MainRouteBox.cpp: the route box, and showing a channel on the grid.
    void openRouteBox();                     // Ctrl+K, and "/" on the grid
    void RouteBoxEdited(const QString &text); // the candidates for what is typed
    void RouteBoxChosen(int output, int input); // Enter: the path of a click on that cell
    // Scrolls the grid to show an output's column, an input's row, or their cell (0: either
    // axis as it is).
    void showChannel(int output, int input);
    // The channel selection bar shows the channel chosen.
    void ComboBox1Change();
    void ComboBox2Change();

    // ---- MainTake.cpp: the two-stage take (预选). While it is on, a click, the channel
    // selection bar and the route box mark changes instead of routing; "执行" sends them.
    void TakeActionToggled(bool on); // the menu item and its tool bar button
    void TakeButtonClick();          // "执行", and Enter on the grid or the take list
    void TakeCancelButtonClick();    // "取消", and Escape there
    bool takeMode() const;
    const take::TakeList &pendingTake() const { return m_take; }

    // ---- MainUndo.cpp: undo (撤销, Ctrl+Z) and redo (重做, Ctrl+Y) of the operator's routing.
    void UndoActionClick();
    void RedoActionClick();
    const undo::History &undoHistory() const { return m_history; }

    // Locks: the one place that says whether an action may change an output's inputs. Empty
    // when it may; otherwise the reason, for the operator. The routing path asks it once for
    // each crosspoint it changes, so a refused output of an action leaves the others to go.
    virtual QString outputRefusal(int output) const;

    // ---- MainLocks.cpp: output locks (输出锁定), taken at one console and seen and honoured
    // at every console on the same tables. outputRefusal above refuses another owner's lock;
    // the owner's own lock lets a route through after a Yes, asked once per output and action.
    QString UserName; // the logged-in user: the owner of the locks taken here
    // The lock dialog for an output (its heading's menu, the bar's "锁定"); a lock of one's
    // own is offered again to be changed.
    void LockOutputClick(int output);
    // The output's lock released: by its owner at once, by an administrator after a question.
    void ReleaseOutputClick(int output);
    void ButtonLockClick(); // the bar's button, for the output chosen in ComboBox2
    // Takes (or renews) the lock with a reason and an end (UTC, bounded to seven days);
    // false, with the refusal shown, when another owner holds the output.
    bool lockOutput(int output, const QString &reason, const QDateTime &end);
    // The menu of an output's heading; the caller owns it.
    QMenu *headingMenu(int output);
    // The live lock of an output of the loaded matrix; an output without one gives none.
    const locks::Lock *outputLock(int output) const;
    bool ownsLock(int output) const;
    // A locked output another controller changed (seen at a read-back of the matrix).
    bool lockOverridden(int output) const;

    // ---- MainFunctions.cpp: the matrix-wide switches and the factory reset.
    void CheckBox5MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CheckBox6MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CheckBox7MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void Button3Click();

    // ---- MainPresets.cpp: the preset list, storing and recalling a preset.
    void Button4Click();
    void Button5Click();
    void DeletgateButton5Click();
    // The preset the list's current item stands for (item k-1 for preset k); 0 when no
    // item is selected.
    int selectedPreset() const;
    // Table3, open, positioned on the loaded matrix's description row of the preset; false
    // when the matrix has none.
    bool findPresetRow(int preset);
    // The description of a preset the matrix has stored: its row and its list item.
    void writePresetDescription(int preset, const QString &description);

    // ---- MainTimeout.cpp: the reply time-out and About.
    void N8Click();
    void N10Click();

    // ---- MainWatch.cpp: changes to the tables, by this console or another on the same tables.
    // The tables' watch names the tables changed; they are acted on at the first moment no
    // exchange with the matrix runs and no modal window is open, never inside a wait.
    void TablesChanged(const QStringList &tables);
    // The catalogue, channel or preset descriptions changed (any of "MatrixDB.DB",
    // "ChannelDescDB.DB", "ScreenDescDB" among tables).
    void CatalogueChanged(const QStringList &tables);
    // The output locks changed ("LockDB").
    void LocksChanged();

    // State of the loaded matrix.
    QString AppDirectory;
    QString DatabaseFolder;
    int UserRole = 1; // an operator's rights until a login grants more
    QString CurrentMatrixName;
    bool TablesAwayAtStart = false; // the start could not reach the tables (engine.conf, server)
    MatrixRecord CurrentMatrix;
    bool GridLoading = false;
    bool CommandBusy = false;
    bool WheelScrolled = false;
    core::CrosspointTable CrosspointTable;
    core::LayerMask ActiveLayers = 0;
    link::DeviceLink *Link;

    QByteArray &ReceiveBuffer() { return Link->ReceiveBuffer; }
    int CommTimeout() const { return Link->CommTimeout(); }

    // Tables.
    store::Table Table1; // MatrixDB.DB
    store::Table Table2; // ChannelDescDB.DB
    store::Table Table3; // ScreenDescDB
    store::Table Table4; // Config.DB

    // Menu and tool bar.
    QAction *U1 = nullptr, *N6 = nullptr, *N11 = nullptr, *E2 = nullptr, *S1 = nullptr,
        *N9 = nullptr, *N8 = nullptr, *N4 = nullptr, *N12 = nullptr, *N15 = nullptr, *U2 = nullptr,
        *N10 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr,
        *ToolButton7 = nullptr, *ToolButton11 = nullptr, *ToolButton5 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *ButtonLock = nullptr; // "锁定" / "解锁" the output chosen in ComboBox2

    // Left panel.
    QFrame *Panel1 = nullptr;
    QCheckBox *CheckBox3 = nullptr, *CheckBox4 = nullptr, *CheckBox1 = nullptr;
    QLabel *Label2 = nullptr;
    MouseUpCheckBox *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button2 = nullptr, *Button3 = nullptr;
    QListWidget *ListBox2 = nullptr, *ListBox3 = nullptr;
    QPlainTextEdit *Memo2 = nullptr;

    // Routing area.
    QTabBar *TabControl1 = nullptr;
    QLabel *Label8 = nullptr;
    StringGrid *StringGrid1 = nullptr;
    RouteBox *RouteBox1 = nullptr;

    // Take and undo: the menu items, their tool bar buttons, and the take's panel beside the
    // grid (shown while the take mode is on) with its preview and its two buttons.
    QAction *TakeAction = nullptr, *UndoAction = nullptr, *RedoAction = nullptr;
    QToolButton *ToolButtonTake = nullptr, *ToolButtonUndo = nullptr, *ToolButtonRedo = nullptr;
    QFrame *TakePanel1 = nullptr;
    QListWidget *TakeListBox = nullptr;
    QPushButton *TakeButton = nullptr, *TakeCancelButton = nullptr;

    // Status bar panels 0 to 6.
    QLabel *StatusPanels[7] = {};

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Main.cpp
    void applyUserRole();
    static void openModal(QDialog *window);

    // MainLanguage.cpp: the window's texts in the language shown. Captions are set in one
    // place; what the window wrote while it ran (the status panels, the preset list, the
    // channel information, the take's preview, the route box's candidates) is shown anew.
    void retranslateUi();
    // A caption kept in the table retranslateUi sets: a menu's title, an item's, a label's or
    // a button's text (source: its QT_TR_NOOP text).
    template <typename Control>
    Control *caption(Control *control, const char *source)
    {
        m_captions.append({control, source});
        return control;
    }
    QList<QPair<QObject *, const char *>> m_captions;
    // Status panels 0, 1, 2 and 4: a label and what follows it (for panel 4 the stored
    // connection mode, shown by its name in the language shown).
    void setLabelledPanel(int panel, const char *label, const QString &value);
    void showLabelledPanel(int panel);
    QString connectionModeName(const QString &mode) const;
    std::array<const char *, 7> m_panelLabels{};
    std::array<QString, 7> m_panelValues;

    // The left panel keeps its width, but for English heads of the layers' boxes that need more.
    void fitLeftPanel();
    QGridLayout *m_layers = nullptr; // the heads and the boxes of the layers, in the left panel

    // MainLayout.cpp
    void buildMenus();
    void buildToolBar();
    QWidget *buildLeftPanel();
    QWidget *buildRoutingArea();
    void buildStatusBar();
    QWidget *buildTakePanel(QWidget *parent);

    // MainLoading.cpp
    void forgetLoadedMatrix();
    bool matrixLoaded() const { return !CurrentMatrixName.isEmpty(); }
    // The current row of the open Table1 as a load takes it.
    MatrixRecord loadableRecord();
    void loadChannelDescriptions(bool &found);
    void connectAndRead();

    // MainFunctions.cpp
    // A switch's command for what it shows after the click; a click that reached nothing, or
    // came while another exchange runs, is taken back.
    void sendSwitch(MouseUpCheckBox *box, std::string (*command)(bool on));
    // Sends a function's text, no reply awaited. False when nothing reached the matrix
    // although it has a link: "矩阵连接失败!" has been shown then. An offline matrix is true.
    bool sendFunction(const std::string &text, link::DeviceLink::Clear clear);
    // Some exchange with the matrix is under way (each holds the tabs while it waits): the
    // switches and the reset keep out of it, as the grid does.
    bool exchangeRunning() const;

    // MainRefresh.cpp
    struct RefreshTexts;
    void runRefresh(const RefreshTexts &texts);
    static RefreshTexts updateTexts(const QString &success);
    // The status read back after a recall; its success is the recall's only when the echo came.
    void readBackAfterRecall(bool recalled);
    // The table the grid's body was last redrawn from, and the grid's count of body writes
    // just after: while the count stands, the body shows exactly that table's labels.
    core::CrosspointTable m_drawnTable;
    quint64 m_drawnWrites = ~quint64(0);

    // MainRouting.cpp
    // Where a request to route one crosspoint comes from.
    enum class RouteOrigin {
        Grid, // a click: a routed cell is disconnected
        Bar,  // the channel selection bar: a routed cell is disconnected, then routed anew
        Box,  // the route box: as a click, whatever the wheel did
    };
    // An operator's request to route one crosspoint on the ticked layers: checked, then
    // marked while the take mode is on, or routed and kept as an undo step.
    bool routeCrosspoint(int output, int input, RouteOrigin origin);
    enum class RouteResult {
        Done,    // carried out (a disconnect whose echo did not come included, as a click has it)
        Refused, // the output may not be changed (outputRefusal): nothing sent
        Failed,  // the link could not be brought up, or an acknowledgement is missing (read back)
    };
    // The one routing path of a crosspoint, whoever asks: it checks the output may be changed,
    // forms the commands, writes the history, sends, waits for the acknowledgement, updates
    // the table and the grid, and reads the matrix back when an acknowledgement is missing.
    RouteResult routeOne(const RouteRequest &request, QString *refusal = nullptr);
    // The bar's "All": one input to every output, then the matrix read back. With refused
    // outputs the others are routed one by one. refused: their reasons.
    RouteResult routeToAll(int input, QStringList *refused = nullptr);
    // The layers "All" routes: all three on a "VCA" matrix, else video and audio as one.
    core::LayerMask allLayers() const;
    QList<int> routedInputs(int output) const;
    // Runs a command of the grid (a click, the route box) with the busy flag set and the grid
    // held; false, running nothing, while another such command runs.
    bool asGridCommand(const std::function<void()> &command);
    core::RouteContext routeContext() const;
    core::LayerMask routedLayers() const;
    bool isOffline() const;
    // Sends the disconnect of layers of one crosspoint (unless offline), then takes them from
    // it. False when the TCP connection could not be brought up: the box is shown and the cell
    // is left as is.
    bool disconnectCrosspoint(int output, int input, core::LayerMask layers, bool &ok);
    void setCellLabel(int output, int input, core::LayerMask value);
    QString inputDescription(int input) const;
    QString outputDescription(int output) const;
    // The channel information box's lines as shown last: a label in the language shown and
    // what follows it (a number, a description).
    struct InformationLine
    {
        const char *label;
        QString rest;
    };
    QList<InformationLine> m_informationLines;
    void showInformationLines();

    // MainTake.cpp
    // A crosspoint's change marked, or its mark taken away (a second click).
    void markCrosspoint(int output, int input, core::LayerMask layers, RouteOrigin origin);
    void markOutputDisconnect(int output);
    void markAll(int input);
    // The preview, the marked cells and the buttons as the marks and the table stand.
    void refreshTake();
    // Pending marks dropped, after a Yes to the question when there are some; false on No.
    bool dropTake();
    void runTake();
    // The operator chose another tab: the pending take is dropped first, or the tab stays.
    void tabChosen();
    take::TakeList m_take;
    QList<QShortcut *> m_takeKeys; // Enter and Escape, live while the take mode is on

    // MainUndo.cpp
    // What an action changed on the outputs, from the table before it, becomes an undo step.
    void recordStep(const core::CrosspointTable &before, const QList<int> &outputs);
    // An action on the whole matrix (a preset recall, a reset): no step before it can be undone.
    void endHistory();
    void stepBack(bool redo);
    void updateUndoActions();
    undo::History m_history;

    // MainLocks.cpp
    void buildLockControls();
    void updateLockButton();
    void forgetLocks();   // a matrix is being loaded: nothing is known of its locks yet
    // The loaded matrix's locks read anew, shown, and each locked output's routing looked at.
    void reviewLocks();
    void locksReadBack(); // the table now holds what the matrix said
    void locksEnded();    // the timer: ended locks go
    void showLocks();
    void armLockTimer();
    // The owner's Yes to routing through their own lock, asked once per output and action.
    bool ownLockConsent(int output);
    bool askOwnLocks(const QList<int> &outputs);
    void routeThroughOwnLocks(const QList<int> &outputs);
    // An action on every output of a matrix holding locks (a preset recall, a reset): the
    // question naming them; true to go on.
    bool confirmLockedMatrix(const QString &question, const QString &trailAction);
    // The channel information box: the lines of a channel, and below them the lock of the
    // output (0 for none) shown.
    QStringList lockLines(int output) const;
    QString lockRefusal(const locks::Lock &lock) const;
    QString ownedNote(const QList<int> &outputs) const;
    QString lockedOutputNames() const;
    QMap<int, locks::Lock> m_locks;  // the loaded matrix's live locks
    locks::OverrideWatch m_overrides;
    QHash<int, bool> m_lockAnswers; // the owner's answers in the running action
    bool m_matrixRead = false;      // the table was read from the matrix since the load
    QTimer *m_lockTimer = nullptr;
    int m_memoOutput = 0;

    // MainRouteBox.cpp
    // What an output carries now, for the route box: "输入5 VA", or "无".
    QString carriedBy(int output) const;

    // MainPresets.cpp
    void resetPresetList();
    void applyStatusToPresets(const std::array<int, 33> &presets);
    void showMatrixPresetRows();
    QMap<int, QString> presetDescriptions();
    // Presets the last status reply of the loaded matrix reported empty (it reports 1 to 8).
    std::array<bool, 33> m_reportedEmpty{};
    // The entries a refresh last gave the preset list, and the count of the list's changes
    // just after: while nothing else has changed the list, it still shows them.
    QStringList m_presetEntries;
    ModelChanges *m_presetListChanges = nullptr; // made with the first refresh
    quint64 m_presetEntriesAt = ~quint64(0);
    // Presets whose entry shows the stored scene without a description (":预置场景").
    std::array<bool, 33> m_sceneEntry{};
    QString sceneEntry(int preset) const;
    QString storedPresetItem(int preset, const QMap<int, QString> &descriptions);

    // MainTimeout.cpp
    void readStoredTimeout();
    bool findTimeoutRow();

    // MainWatch.cpp
    void watchTables();
    void applyTableChanges();
    // The tabs rebuilt with the loaded matrix kept when its row reads as it was loaded; loaded
    // again when the row changed; the first tab loaded when it is gone. True when kept.
    bool followCatalogue();
    // The stored presets' items read anew from their description rows; nothing is sent.
    void showPresetDescriptions();
    // An error of the tables met by a refresh, shown once no exchange runs.
    void reportTablesAway(const QString &error);
    store::TableWatch *Watch = nullptr;
    QStringList m_changedTables; // named by the watch, not yet acted on
    QString m_awayError;         // to be shown
    bool m_applyPending = false; // a look again is due
    // The preset descriptions could not be reached: stored presets read "预置场景" without
    // asking the tables again until the watch hears from them.
    bool m_presetRowsAway = false;

    QString m_programFolder;
    bool m_shown = false;
    bool m_built = false;
};
