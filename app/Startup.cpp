#include "app/Startup.h"

#include "access/Login.h"
#include "access/Usermgr.h"
#include "catalogue/Channeldesc.h"
#include "catalogue/Marixedit.h"
#include "console/Main.h"
#include "console/Preset.h"
#include "guide/Guide.h"
#include "tools/Cmdlog.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <functional>

Windows::~Windows()
{
    delete Guide;
    delete Form9;
    delete Form7;
    delete Form8;
    delete Form5;
    delete Form4;
    delete Form3;
    delete Form2;
    delete Form6;
    delete Form1;
}

namespace {

// Runs a step once the watched window has painted for the first time, in the next turn of
// the event loop, so the painted window reaches the screen before the step's work.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> step) : QObject(window), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_step();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

// The main window's controls, then the seven windows after the login window in their
// order; nothing when they exist.
void createRemainingWindows(Windows &w)
{
    if (w.Form2)
        return;
    TForm1 *main = w.Form1;
    main->buildWindow();
    const QString folder = main->AppDirectory;
    w.Form2 = new TForm2(main->Link, main);
    w.Form3 = new TForm3(main);
    w.Form4 = new TForm4(folder, main);
    w.Form5 = new TForm5(main->Link, main);
    w.Form8 = new TForm8(main);
    w.Form7 = new TForm7(main);
    w.Form9 = new TForm9(main);
    w.Guide = new GuideWindow(folder, main);

    // The windows the matrix editor opens.
    w.Form3->Form7 = w.Form7;

    // The windows the main window opens.
    main->Form2 = w.Form2;
    main->Form3 = w.Form3;
    main->Form4 = w.Form4;
    main->Form5 = w.Form5;
    main->Form8 = w.Form8;
    main->Form9 = w.Form9;
    main->FormGuide = w.Guide;
}

} // namespace

void createWindows(Windows &w, const QString &programFolder, RemainingWindows remaining)
{
    // Started by the program itself, the main window makes its controls with the later
    // windows: the login window does not wait for them.
    w.Form1 = new TForm1(programFolder, nullptr,
                         remaining == RemainingWindows::Now ? TForm1::Controls::Now : TForm1::Controls::Later);
    // The login window is on screen from its creation; the main window stays hidden until
    // a login succeeds.
    w.Form6 = new TForm6(w.Form1->AppDirectory);
    // The start has shown why; the login window keeps saying so.
    w.Form6->setTablesUnreachable(w.Form1->TablesAwayAtStart);
    if (remaining == RemainingWindows::Now)
        createRemainingWindows(w);
    else
        new AfterFirstPaint(w.Form6, [&w] { createRemainingWindows(w); });

    TForm1 *main = w.Form1;
    QObject::connect(w.Form6, &TForm6::loggedIn, main, [&w, main](int role) {
        createRemainingWindows(w); // a login can come before the login window's first paint
        main->UserRole = role;
        main->UserName = w.Form6->userName(); // the owner of the locks taken at this console
        main->show();
    });
    QObject::connect(w.Form6, &TForm6::terminateRequested, main, [] { QCoreApplication::quit(); });
}
