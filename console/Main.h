#pragma once

#include "console/MouseUpCheckBox.h"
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
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolBar;
class QToolButton;
class ModelChanges;
class RouteBox;
class StringGrid;
class TForm8;
class TForm9;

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
    void ToolButton5Click() {}

    void AddHistoryEntry(const QString &matrixName, const QString &command);

    // The windows this one opens; the program entry creates them and hands them over.
    QDialog *Form2 = nullptr; // serial debug assistant
    QDialog *Form3 = nullptr; // matrix editor
    QDialog *Form4 = nullptr; // user manager
    QDialog *Form5 = nullptr; // network debug assistant
    TForm8 *Form8 = nullptr;  // preset store dialog
    TForm9 *Form9 = nullptr;  // command history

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

    // State of the loaded matrix.
    QString AppDirectory;
    QString DatabaseFolder;
    int UserRole = 0;
    QString CurrentMatrixName;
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

    // Left panel.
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

    // Status bar panels 0 to 6.
    QLabel *StatusPanels[7] = {};

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Main.cpp
    void applyUserRole();
    static void openModal(QDialog *window);

    // MainLayout.cpp
    void buildMenus();
    void buildToolBar();
    QWidget *buildLeftPanel();
    QWidget *buildRoutingArea();
    void buildStatusBar();

    // MainLoading.cpp
    void forgetLoadedMatrix();
    bool matrixLoaded() const { return !CurrentMatrixName.isEmpty(); }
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
    // The one routing path of a crosspoint, whoever asks: it forms the commands for the
    // ticked layers, writes the history, sends, waits for the acknowledgement, updates the
    // table and the grid, and reads the matrix back when an acknowledgement is missing.
    bool routeCrosspoint(int output, int input, RouteOrigin origin);
    // Runs a command of the grid (a click, the route box) with the busy flag set and the grid
    // held; false, running nothing, while another such command runs.
    bool asGridCommand(const std::function<void()> &command);
    core::RouteContext routeContext() const;
    core::LayerMask routedLayers() const;
    bool isOffline() const;
    // Sends the disconnect of one crosspoint (unless offline), then clears it. False when the
    // TCP connection could not be brought up: the box is shown and the cell is left as is.
    bool disconnectCrosspoint(int output, int input, bool &ok);
    void setCellLabel(int output, int input, core::LayerMask value);
    QString inputDescription(int input) const;
    QString outputDescription(int output) const;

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

    // MainTimeout.cpp
    void readStoredTimeout();
    bool findTimeoutRow();

    QString m_programFolder;
    bool m_shown = false;
    bool m_built = false;
};
