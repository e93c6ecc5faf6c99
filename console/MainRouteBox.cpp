/*
 * Runs the route box over the crosspoint grid. RouteBoxEdited reads the input and output
 * description lists and sizes them to the loaded matrix. It hands the typed text to
 * routefind::findRoutes and turns each candidate into a line showing both channels and what the
 * output carries now. RouteBoxChosen closes the box, brings the chosen cell into view and routes
 * it as a grid command. The two combo boxes only scroll the grid to a channel.
 */
#include "console/Main.h"

#include "console/RouteBox.h"
#include "console/RouteFinder.h"
#include "core/CrosspointTable.h"
#include "ui/StringGrid.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// The text of each item, in list order.
QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// "输入3<摄像机1>", or "输入3" for a channel without description; kind in the language shown.
QString channelText(const QString &kind, int n, const QString &desc)
{
    QString text = kind + QString::number(n);
    // A "NULL" description reads as none, the same as the padding added for channels without a
    // row.
    if (!desc.isEmpty() && desc != QLatin1String("NULL"))
        text += QLatin1Char('<') + desc + QLatin1Char('>');
    return text;
}

} // namespace

void TForm1::openRouteBox()
{
    if (!matrixLoaded() || !StringGrid1->isVisible())
        return;
    RouteBox1->openOver(StringGrid1->geometry());
}

// Scans the whole column of this output. Each input with a non-zero mask is listed with its
// trimmed routing label, joined by "、". With no such input the text is "无".
QString TForm1::carriedBy(int output) const
{
    QStringList routes;
    for (int i = 1; i <= CurrentMatrix.InNum; ++i) {
        const core::LayerMask value = CrosspointTable.get(output, i);
        if (value != 0)
            routes << tr("输入", "a channel") + QString::number(i) + QLatin1Char(' ')
                          + QString::fromStdString(core::CellLabel(value, core::LabelSet::Routing)).trimmed();
    }
    return routes.isEmpty() ? tr("无") : routes.join(tr("、"));
}

void TForm1::RouteBoxEdited(const QString &text)
{
    // mid() drops description rows past the channel count, and the loops below pad short lists. So
    // index i always belongs to channel i+1. Example: InNum 4 with two rows gives [a, b, NULL,
    // NULL].
    const QStringList inputs = itemTexts(ListBox2).mid(0, CurrentMatrix.InNum);
    const QStringList outputs = itemTexts(ListBox3).mid(0, CurrentMatrix.OutNum);
    // Channels past the end of their description list (fewer rows than channels) have none.
    QStringList ins = inputs, outs = outputs;
    while (ins.size() < CurrentMatrix.InNum)
        ins << QStringLiteral("NULL");
    while (outs.size() < CurrentMatrix.OutNum)
        outs << QStringLiteral("NULL");

    const routefind::Result found = routefind::findRoutes(text, ins, outs);
    QList<RouteBox::Line> lines;
    for (const routefind::Candidate &c : found.candidates) {
        // Candidate channel numbers are 1-based, hence the -1 when indexing the padded lists.
        QString line = channelText(tr("输入", "a channel"), c.input, ins.at(c.input - 1)) + QStringLiteral(" → ")
                     + channelText(tr("输出", "a channel"), c.output, outs.at(c.output - 1)) + QStringLiteral("   ")
                     + tr("当前:") + carriedBy(c.output);
        // Enter does what a click on the cell does: a routed cell is disconnected.
        if (CrosspointTable.get(c.output, c.input) != 0)
            line += tr("  (已连接，回车断开)");
        lines << RouteBox::Line{line, c.output, c.input};
    }
    QString note;
    switch (found.miss) {
    case routefind::Miss::None: break;
    // An empty or blank entry gives no note, so a freshly opened box shows no prompt.
    case routefind::Miss::Incomplete: note = text.trimmed().isEmpty() ? QString() : tr("请再输入输出通道"); break;
    case routefind::Miss::NoInput: note = tr("没有匹配的输入通道!"); break;
    case routefind::Miss::NoOutput: note = tr("没有匹配的输出通道!"); break;
    case routefind::Miss::NoPair: note = tr("没有匹配的通道!"); break;
    }
    RouteBox1->setCandidates(lines, note);
}

void TForm1::RouteBoxChosen(int output, int input)
{
    if (exchangeRunning())
        return; // the box stays: Enter again once the running exchange is done
    RouteBox1->closeBox();
    showChannel(output, input);
    StringGrid1->setFocus();
    asGridCommand([&] { routeCrosspoint(output, input, RouteOrigin::Box); });
}

void TForm1::showChannel(int output, int input)
{
    StringGrid1->showCell(output, input);
}

void TForm1::ComboBox1Change()
{
    // Entry k is input k; "0", or a typed number that names no entry, shows nothing.
    const int input = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (input >= 1)
        showChannel(0, input);
}

void TForm1::ComboBox2Change()
{
    // As for inputs: entry k is output k, and 0 passed for the input only scrolls to the output.
    const int output = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (output >= 1)
        showChannel(output, 0);
}
