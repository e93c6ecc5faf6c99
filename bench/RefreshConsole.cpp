#include "bench/RefreshConsole.h"

#include "bench/BenchFolder.h"
#include "console/Main.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace bench {

bool RefreshConsole::start(int matrices, const std::string &figure)
{
    QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
    if (matrices > 0) {
        Catalogue c;
        c.matrices = matrices;
        c.size = PresetMatrixSize;
        if (!writeCatalogue(dir, c, figure))
            return false;
    }
    sim = std::make_unique<SimulatorThread>(routedMatrix(PresetMatrixSize, dir.appDirectory() + QStringLiteral("ports/COM1"), 8));
    if (!sim->begin())
        return false;
    form = std::make_unique<TForm1>(dir.appDirectory());
    form->Link->setCommTimeout(1000);
    form->show();
    return QTest::qWaitForWindowExposed(form.get()) && form->StringGrid1->RowCount() == PresetMatrixSize + 1
           && form->ListBox1->item(7)->text() == QString::fromUtf8("8:场景8");
}

bool RefreshConsole::refresh()
{
    Messages::clearRecords();
    form->DelegateButton2Click(form->Button2, false);
    return Messages::texts() == QStringList{QString::fromUtf8("更新状态成功!")};
}

bool RefreshConsole::updateFromMatrix()
{
    Messages::clearRecords();
    form->deviceUpdate();
    return Messages::texts().isEmpty() && form->panelText(5).isEmpty();
}

} // namespace bench
