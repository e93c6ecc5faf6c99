#pragma once

#include <QString>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class GuideWindow;

// The program's windows, created once in their order and living until the program ends.
struct Windows
{
    TForm1 *Form1 = nullptr;
    TForm6 *Form6 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm8 *Form8 = nullptr;
    TForm7 *Form7 = nullptr;
    TForm9 *Form9 = nullptr;
    GuideWindow *Guide = nullptr; // the user guide, made after the nine

    ~Windows();
};

// When the main window's controls and the seven windows after the login window are made:
// at once, or in the event loop right after the login window's first paint (the operator
// sees it sooner), and at the latest when a login succeeds.
enum class RemainingWindows { Now, AfterLoginPainted };

// Creates the nine windows in order and hands over from the login window to the main
// window: only the login window is shown; a successful login sets the role and shows the
// main window; cancelling the login ends the program. programFolder empty: the executable's.
// `windows` must outlive the login window.
void createWindows(Windows &windows, const QString &programFolder = QString(),
                   RemainingWindows remaining = RemainingWindows::Now);
