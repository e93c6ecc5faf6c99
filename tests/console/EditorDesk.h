#pragma once

// Another position's administrator: a console (its main window, not shown unless asked) over
// its own program folder, and its matrix editor, driven through the editor's own fields and
// buttons. Each change returns "" when the editor stored it, else the first message it showed.

#include "catalogue/Marixedit.h"
#include "console/Main.h"

#include <QString>

namespace consoletest {

class EditorDesk
{
public:
    explicit EditorDesk(const QString &appDirectory, bool showMain = false);

    QString add(const QString &name, int in, int out); // an offline "VCA" matrix
    QString resize(const QString &name, int in, int out);
    QString rename(const QString &name, const QString &newName);
    QString remove(const QString &name);

    TForm1 main;
    TForm3 editor;

private:
    bool select(const QString &name);
    QString outcome(const QString &name);
};

} // namespace consoletest
