/*
 * Shows the channel rows of one matrix from ChannelDescDB.DB, filtered by the matrix name the
 * editor puts in Label2, lets the operator rewrite one row's description at a time, and exports or
 * imports all of them as a CSV file. FormCreate only names the table, FormShow filters and opens
 * it, and fillGrid copies its rows into the grid in table order, so a grid row index equals the
 * table position. Grid clicks move the table cursor and copy its description into Edit1 for
 * Button1 to write. Import and export walk the whole handle, so both save and restore the cursor.
 * m_folder carries the last used directory between them.
 */
#include "catalogue/Channeldesc.h"

#include "catalogue/ChannelCsv.h"
#include "catalogue/MatrixRows.h"
#include "console/Main.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>

using ui::uiText;

namespace {

// Field name shared by the grid fill, the click that copies into Edit1 and the write in
// Button1Click.
const QString DescField = QStringLiteral("DESC");
// Grid column of the description, drawn one size larger in fillGrid.
constexpr int DescColumn = 2;
// Byte limit of the description field: Edit1 is held to it, the same length an import cuts to.
constexpr int DescBytes = 40;
// A matrix has at most 144 channels: a file past this is no channel list.
constexpr qint64 MaxFileBytes = 1 << 20;

// One filter string for both the open and save dialogs: CSV files first, then all files.
QString csvFilter() { return QStringLiteral("CSV (*.csv);;") + TForm7::tr("所有文件") + QStringLiteral(" (*)"); }

// "第12行 In 99, 第13行 Out 3", the first ten and how many more.
QString lineList(const QList<int> &lines, const QStringList &what)
{
    // Only the first ten lines are listed; what.value(i) gives an empty text past its end, so an
    // empty `what` lists bare line numbers.
    QStringList shown;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown << TForm7::tr("第%1行%2").arg(QString::number(lines.at(i)), what.value(i));
    QString text = shown.join(QStringLiteral(", "));
    // The added count is the total, not the rest: 13 lines show ten entries followed by a count of
    // 13.
    if (lines.size() > 10)
        text += TForm7::tr(" 等%1行").arg(lines.size());
    return text;
}

// Pairs each row's file line with " In 99"-style text naming its channel, for lineList.
QString rowList(const QList<catalogue::csv::Read::Row> &rows)
{
    QList<int> lines;
    QStringList what;
    for (const auto &row : rows) {
        lines << row.line;
        what << QLatin1Char(' ') + row.channel.type + QLatin1Char(' ') + QString::number(row.channel.number);
    }
    return lineList(lines, what);
}

// Why nothing was imported.
QString refusalText(const catalogue::csv::Plan &plan)
{
    // The heading that nothing was written always comes first, then one part for each non-empty
    // kind, one per line.
    QStringList parts{TForm7::tr("导入失败，没有写入任何描述!")};
    if (!plan.unknown.isEmpty())
        parts << TForm7::tr("矩阵没有这些通道: ") + rowList(plan.unknown);
    if (!plan.repeated.isEmpty())
        parts << TForm7::tr("通道重复: ") + rowList(plan.repeated);
    if (!plan.badLines.isEmpty())
        parts << TForm7::tr("无法识别的行: ") + lineList(plan.badLines, {});
    return parts.join(QLatin1Char('\n'));
}

// What the import will change, asked before anything is written.
QString confirmText(const catalogue::csv::Plan &plan)
{
    // Counts every changed description, but lists only those whose stored text was cut to the byte
    // limit; with none cut, the list part is left out.
    QStringList parts{TForm7::tr("将修改%1条通道描述。").arg(plan.changes.size())};
    QList<int> lines;
    QStringList what;
    for (const auto &change : plan.changes) {
        if (!change.cut())
            continue;
        lines << change.line;
        what << QLatin1Char(' ') + change.channel.type + QLatin1Char(' ') + QString::number(change.channel.number);
    }
    if (!lines.isEmpty())
        parts << TForm7::tr("以下描述超过40字节，将被截断:") << lineList(lines, what);
    parts << TForm7::tr("是否导入？");
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// Builds the widgets at fixed positions, names them after their members, wires the handlers
// through ui::handler and last runs FormCreate.
TForm7::TForm7(TForm1 *main)
    : ui::FormDialog(main)
    , m_main(main)
{
    setEscapeCloses(true); // leaves as the close box does
    ui::setDialogFrame(this, 268, 150, 486, 383);

    Label1 = new QLabel(this);
    Label1->setGeometry(16, 12, 73, 16);
    Label2 = new QLabel(uiText("矩阵名称："), this); // the matrix editor writes the matrix's name
    Label2->setGeometry(92, 12, 360, 16);
    ui::setHighlightText(Label2);

    // A read-only view of the handle's rows; a click makes the row current.
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setGeometry(16, 36, 446, 232);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    Label3 = new QLabel(this);
    Label3->setGeometry(16, 286, 85, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(104, 282, 265, 21);
    // Same limit as the field, so a typed description never has to be cut.
    ui::setByteLimit(Edit1, DescBytes);
    Button1 = new QPushButton(this);
    Button1->setGeometry(104, 316, 75, 25);
    Button2 = new QPushButton(this);
    Button2->setGeometry(294, 316, 75, 25);
    Button3 = new QPushButton(this);
    Button3->setGeometry(387, 280, 75, 25);
    Button4 = new QPushButton(this);
    Button4->setGeometry(387, 316, 75, 25);
    // No button is default, so Enter in Edit1 presses none of them.
    for (QPushButton *button : {Button1, Button2, Button3, Button4}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    retranslateUi();

    const std::pair<QWidget *, const char *> names[] = {{Label1, "Label1"}, {Label2, "Label2"}, {DBGrid1, "DBGrid1"},
                                                        {Label3, "Label3"}, {Edit1, "Edit1"},   {Button1, "Button1"},
                                                        {Button2, "Button2"}, {Button3, "Button3"},
                                                        {Button4, "Button4"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    // Keyboard moves of the current cell move the table cursor; a click also loads the row's
    // description into Edit1.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, ui::handler(this, &TForm7::DBGrid1RowChanged));
    connect(DBGrid1, &QTableWidget::cellClicked, this, ui::handler(this, &TForm7::DBGrid1CellClick));
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button2Click));
    connect(Button3, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button3Click));
    connect(Button4, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button4Click));

    ui::runHandler([this] { FormCreate(); });
}

TForm7::~TForm7() = default;

// The grid's rows and the spreadsheet file keep the table's own texts ("In", "Out", the
// heading 通道类型,通道号,通道信息描述) in either language.
void TForm7::retranslateUi()
{
    setWindowTitle(tr("通道描述"));
    Label1->setText(tr("矩阵名称："));
    DBGrid1->setHorizontalHeaderLabels({tr("通道类型"), tr("通道号"), tr("通道信息描述")});
    Label3->setText(tr("通道信息描述"));
    Button1->setText(tr("添   加"));
    Button2->setText(tr("退   出"));
    Button3->setText(tr("导入"));
    Button4->setText(tr("导出"));
    ui::fitCaptions({{Label1}, {Label3}});
}

void TForm7::FormCreate()
{
    // The table is only named here; FormShow opens it.
    Table1.setDatabaseName(m_main->DatabaseFolder);
    Table1.setTableName(QStringLiteral("ChannelDescDB.DB"));
}

void TForm7::FormShow()
{
    // An open handle (left open by the close box) shows the new filter at once.
    Table1.setFilter(catalogue::nameFilter(catalogue::ChannelNameField, Label2->text()));
    // Filter first, then open, then go to the first row, so the grid shows only this matrix's
    // rows.
    Table1.setFiltered(true);
    Table1.open();
    Table1.first();
    fillGrid();
}

void TForm7::fillGrid()
{
    // Filling walks the handle to eof, so the row the operator had is saved here and restored
    // below.
    const int current = Table1.position();
    // Blocks signals so clearing and reselecting cells does not call DBGrid1RowChanged and move
    // the table mid-fill.
    const QSignalBlocker blocker(DBGrid1);
    QList<QStringList> rows;
    for (Table1.first(); !Table1.eof(); Table1.next())
        rows << QStringList{Table1.fieldByName(QStringLiteral("ChannelType")).asString(),
                            Table1.fieldByName(QStringLiteral("ChannelNo")).asString(),
                            Table1.fieldByName(DescField).asString()};
    DBGrid1->clearContents();
    DBGrid1->setRowCount(int(rows.size()));
    // A font set in points reports pixelSize -1, so the one-step enlargement goes to whichever
    // unit the font uses.
    QFont descFont = DBGrid1->font();
    if (descFont.pixelSize() > 0)
        descFont.setPixelSize(descFont.pixelSize() + 1);
    else
        descFont.setPointSizeF(descFont.pointSizeF() + 1);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(rows.at(r).at(c));
            if (c == DescColumn)
                item->setFont(descFont);
            DBGrid1->setItem(r, c, item);
        }
    }
    // A saved position that no longer exists (for example -1 on an empty handle) falls back to the
    // first row.
    if (!Table1.moveTo(current))
        Table1.first();
    // Grid rows follow table order, so the table's position is also the grid row to select; with
    // no rows nothing is selected.
    if (Table1.position() >= 0)
        DBGrid1->setCurrentCell(Table1.position(), 0);
}

void TForm7::DBGrid1RowChanged(int row)
{
    // A row of -1 (no current cell) leaves the cursor where it is.
    if (row >= 0)
        Table1.moveTo(row);
}

void TForm7::DBGrid1CellClick(int row, int)
{
    // A click outside the rows leaves Edit1 as it was.
    if (!Table1.moveTo(row))
        return;
    Edit1->setText(Table1.fieldByName(DescField).asString());
}

void TForm7::Button1Click()
{
    // With no row to describe this starts a row without a matrix, which the table refuses.
    Table1.edit();
    // Any failure in setting or posting cancels the edit, so the handle does not stay in edit
    // state, and passes the error on to the handler wrapper.
    try {
        Table1.fieldByName(DescField).setAsString(Edit1->text());
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
    // Refills so the grid shows the stored text, with the same row kept current.
    fillGrid();
}

void TForm7::Button2Click()
{
    // Only this button closes the handle; the close box leaves it open with its filter.
    Table1.close();
    close();
}

void TForm7::Button3Click()
{
    // Starts in the folder last used, or the home folder the first time; the dialog writes the
    // chosen path back into `path`.
    QString path = m_folder.isEmpty() ? QDir::homePath() : m_folder;
    if (!Messages::fileName(false, tr("导入"), csvFilter(), path, this))
        return;
    // The folder is remembered even when reading then fails.
    m_folder = QFileInfo(path).absolutePath();
    QFile file(path);
    // A file that cannot be opened and one over the size limit give the same message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) {
        Messages::error(tr("无法读取文件!"), this);
        return;
    }
    // channelsOf walks the handle, so the current row is put back straight after.
    const int current = Table1.position();
    const catalogue::csv::Plan plan = catalogue::csv::plan(catalogue::csv::read(file.readAll()),
                                                           catalogue::csv::channelsOf(Table1));
    Table1.moveTo(current);
    // A refused plan writes nothing: unknown, repeated or unreadable lines stop the whole import.
    if (plan.refused()) {
        Messages::error(refusalText(plan), this);
        return;
    }
    // Every description already matches the file, so there is nothing to ask about.
    if (plan.changes.isEmpty()) {
        Messages::info(tr("没有需要修改的通道描述!"), this);
        return;
    }
    // Writing happens only after the operator agrees to the listed changes and cuts.
    if (!Messages::question(confirmText(plan), Messages::caption(Messages::InfoCaption), this))
        return;
    // All rows in one transaction: an error, or the program ending, leaves the old ones.
    catalogue::csv::apply(Table1, plan);
    Table1.moveTo(current); // the row the operator had stays the current one
    fillGrid();
    Messages::plain(tr("导入成功!"), this);
}

void TForm7::Button4Click()
{
    QString name = Label2->text();
    // A slash in the matrix name would be read as a folder in the suggested file name.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QString path = QDir(m_folder.isEmpty() ? QDir::homePath() : m_folder).filePath(name + QStringLiteral(".csv"));
    if (!Messages::fileName(true, tr("导出"), csvFilter(), path, this))
        return;
    m_folder = QFileInfo(path).absolutePath();
    // Reading the rows for the file moves the handle, so the current row is put back.
    const int current = Table1.position();
    const QByteArray text = catalogue::csv::write(catalogue::csv::channelsOf(Table1));
    Table1.moveTo(current);
    // Written whole or not at all: a file that was there stays until the new one is complete.
    QSaveFile file(path);
    // A short write counts as failure too; QSaveFile replaces the target only when commit
    // succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        Messages::error(tr("无法写入文件!"), this);
        return;
    }
    Messages::plain(tr("导出成功!"), this);
}

