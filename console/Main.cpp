/*
 * Starts, shows and closes the operator console window, opens the windows handed to it, and
 * answers the device link's calls for status panels and message boxes. The controls are made once
 * by buildWindow: from the constructor, from setVisible or from setPanelText, whichever comes
 * first. FormCreate names the four tables in the database folder and starts the store engine.
 * FormShow runs on the first show only: it watches the tables, builds and loads the tabs, then
 * applies the user role. Closing closes an open serial port and quits the application.
 */
#include "console/Main.h"

#include "link/MSComm.h"
#include "store/Engine.h"
#include "store/TableScope.h"
#include "tools/Cmdlog.h"
#include "ui/Handler.h"
#include "ui/Language.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TForm1::TForm1(const QString &programFolder, QWidget *parent, Controls controls)
    : QMainWindow(parent)
    , Link(new link::DeviceLink(this, this))
    , m_programFolder(programFolder)
{
    AppDirectory.clear();
    CurrentMatrixName.clear();
    CommandBusy = false;

    setWindowTitle(Messages::appTitle());
    resize(925, 549);
    setWindowState(Qt::WindowMaximized);
    if (controls == Controls::Now)
        buildWindow();

    // FormCreate runs after the fields above are reset, so the tables are named before any show;
    // an engine error sets TablesAwayAtStart and is rethrown.
    ui::runHandler([this] { FormCreate(); });
}

void TForm1::buildWindow()
{
    // setVisible and setPanelText call this each time, so this guard keeps the controls from being
    // built twice.
    if (m_built)
        return;
    m_built = true;
    buildMenus();
    buildToolBar();
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buildLeftPanel());
    layout->addWidget(buildRoutingArea(), 1);
    setCentralWidget(central);
    buildStatusBar();
    buildLockControls();
    retranslateUi();
}

void TForm1::setVisible(bool visible)
{
    if (visible)
        buildWindow();
    QMainWindow::setVisible(visible);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    GridLoading = false;
    // An empty programFolder falls back to the executable's folder. The slash is added so
    // "/opt/app" gives the database folder "/opt/app/KorvathDB".
    AppDirectory = m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    if (!AppDirectory.endsWith(QLatin1Char('/')))
        AppDirectory += QLatin1Char('/');
    DatabaseFolder = AppDirectory + QStringLiteral("KorvathDB");
    Link->setAppDirectory(AppDirectory);

    Table1.setDatabaseName(DatabaseFolder);
    Table1.setTableName(QStringLiteral("MatrixDB.DB"));
    Table2.setDatabaseName(DatabaseFolder);
    Table2.setTableName(QStringLiteral("ChannelDescDB.DB"));
    Table3.setDatabaseName(DatabaseFolder);
    Table3.setTableName(QStringLiteral("ScreenDescDB"));
    Table4.setDatabaseName(DatabaseFolder);
    Table4.setTableName(QStringLiteral("Config.DB"));

    // The engine configuration: engine.conf beside the program names a server (connected to
    // now, within its time-out), or nothing and the tables are KorvathDB's files. An error
    // here is shown once, before the login window.
    try {
        store::startEngine(DatabaseFolder);
    } catch (const store::TableError &) {
        TablesAwayAtStart = true; // the login window says so
        throw;
    }
    store::ensureConfigTable(DatabaseFolder);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows, after a hide, run nothing again.
    if (m_shown)
        return;
    m_shown = true;
    ui::runHandler([this] { FormShow(); });
}

void TForm1::FormShow()
{
    watchTables();
    try {
        RebuildTabs();
        TabControl1Change();
    } catch (...) {
        // A table that cannot be read ends this handler, but never leaves an ordinary
        // operator with user management and matrix editing.
        applyUserRole();
        throw;
    }

    Label8->setText(tr("输\n入\n通\n道"));
    // Called on success as on failure, so the operator limits hold either way.
    applyUserRole();
    StringGrid1->setSelection(QRect(150, 150, 1, 1));
    readStoredTimeout();
}

void TForm1::applyUserRole()
{
    // Only role 1 is restricted: the user manager, the matrix editor and two tool buttons are
    // disabled. Any other role leaves them as they were built.
    if (UserRole == 1) {
        U1->setEnabled(false);
        N4->setEnabled(false);
        ToolButton1->setEnabled(false);
        ToolButton2->setEnabled(false);
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->accept();
    ui::runHandler([this] { FormClose(); });
}

void TForm1::FormClose()
{
    // The serial port is closed before quitting only when it is open.
    if (Link->MSComm1()->PortOpen())
        Link->MSComm1()->setPortOpen(false);
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- windows it opens

void TForm1::openModal(QDialog *window)
{
    // A window that was never handed over opens nothing.
    if (window)
        window->exec();
}

void TForm1::U1Click() { openModal(Form4); }
void TForm1::N6Click() { openModal(Form9); }
void TForm1::E2Click() { close(); }
void TForm1::S1Click() { openModal(Form2); }
void TForm1::N9Click() { openModal(Form5); }
void TForm1::N4Click() { openModal(Form3); }
void TForm1::ToolButton5Click() { U2Click(); }
void TForm1::N12Click() { ui::LanguageChoice::instance()->choose(ui::Language::Chinese); }
void TForm1::N15Click() { ui::LanguageChoice::instance()->choose(ui::Language::English); }

// The guide stays open beside the main window; a second call brings it to the front.
void TForm1::U2Click()
{
    // Without a guide window, the click does nothing.
    if (!FormGuide)
        return;
    FormGuide->show();
    FormGuide->raise();
    FormGuide->activateWindow();
}

void TForm1::AddHistoryEntry(const QString &matrixName, const QString &command)
{
    // Without a history window, the entry is dropped.
    if (Form9)
        Form9->AddHistoryEntry(matrixName, command);
}

// ---------------------------------------------------------------- link host

void TForm1::setPanelText(int panel, const QString &text)
{
    // With Controls::Later the panels may not exist yet, so they are built first.
    buildWindow();
    if (panel >= 0 && panel < 7) {
        // Clearing the panel's label entry keeps this text as written, not as a label with a
        // value.
        m_panelLabels[panel] = nullptr; // the text as it is written
        StatusPanels[panel]->setText(text);
    }
}

QString TForm1::panelText(int panel) const
{
    // Never builds the window: an index outside 0 to 6, or a panel not yet made, gives an empty
    // string.
    return panel >= 0 && panel < 7 && StatusPanels[panel] ? StatusPanels[panel]->text() : QString();
}

void TForm1::showInfoBox(const QString &text)
{
    Messages::info(text, this);
}
