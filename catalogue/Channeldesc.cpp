#include "catalogue/Channeldesc.h"

#include "catalogue/MatrixRows.h"
#include "console/Main.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/Text.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>

using ui::uiText;

namespace {

const QString DescField = QStringLiteral("DESC");
constexpr int DescColumn = 2;
constexpr int DescBytes = 40;

} // namespace

TForm7::TForm7(TForm1 *main)
    : ui::FormDialog(main)
    , m_main(main)
{
    setWindowTitle(uiText("通道描述"));
    setEscapeCloses(true); // leaves as the close box does
    ui::setDialogFrame(this, 268, 150, 486, 383);

    Label1 = new QLabel(uiText("矩阵名称："), this);
    Label1->setGeometry(16, 12, 73, 16);
    Label2 = new QLabel(uiText("矩阵名称："), this);
    Label2->setGeometry(92, 12, 360, 16);
    ui::setHighlightText(Label2);

    // A read-only view of the handle's rows; a click makes the row current.
    DBGrid1 = new QTableWidget(0, 3, this);
    DBGrid1->setGeometry(16, 36, 446, 232);
    DBGrid1->setHorizontalHeaderLabels({uiText("通道类型"), uiText("通道号"), uiText("通道信息描述")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    Label3 = new QLabel(uiText("通道信息描述"), this);
    Label3->setGeometry(16, 286, 85, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(104, 282, 265, 21);
    ui::setByteLimit(Edit1, DescBytes);
    Button1 = new QPushButton(uiText("添   加"), this);
    Button1->setGeometry(104, 316, 75, 25);
    Button2 = new QPushButton(uiText("退   出"), this);
    Button2->setGeometry(294, 316, 75, 25);
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    const std::pair<QWidget *, const char *> names[] = {{Label1, "Label1"}, {Label2, "Label2"}, {DBGrid1, "DBGrid1"},
                                                        {Label3, "Label3"}, {Edit1, "Edit1"},   {Button1, "Button1"},
                                                        {Button2, "Button2"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    connect(DBGrid1, &QTableWidget::currentCellChanged, this, ui::handler(this, &TForm7::DBGrid1RowChanged));
    connect(DBGrid1, &QTableWidget::cellClicked, this, ui::handler(this, &TForm7::DBGrid1CellClick));
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm7::Button2Click));

    ui::runHandler([this] { FormCreate(); });
}

TForm7::~TForm7() = default;

void TForm7::FormCreate()
{
    Table1.setDatabaseName(m_main->DatabaseFolder);
    Table1.setTableName(QStringLiteral("ChannelDescDB.DB"));
}

void TForm7::FormShow()
{
    // An open handle (left open by the close box) shows the new filter at once.
    Table1.setFilter(catalogue::nameFilter(catalogue::ChannelNameField, Label2->text()));
    Table1.setFiltered(true);
    Table1.open();
    Table1.first();
    fillGrid();
}

void TForm7::fillGrid()
{
    const int current = Table1.position();
    const QSignalBlocker blocker(DBGrid1);
    QList<QStringList> rows;
    for (Table1.first(); !Table1.eof(); Table1.next())
        rows << QStringList{Table1.fieldByName(QStringLiteral("ChannelType")).asString(),
                            Table1.fieldByName(QStringLiteral("ChannelNo")).asString(),
                            Table1.fieldByName(DescField).asString()};
    DBGrid1->clearContents();
    DBGrid1->setRowCount(int(rows.size()));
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
    if (!Table1.moveTo(current))
        Table1.first();
    if (Table1.position() >= 0)
        DBGrid1->setCurrentCell(Table1.position(), 0);
}

void TForm7::DBGrid1RowChanged(int row)
{
    if (row >= 0)
        Table1.moveTo(row);
}

void TForm7::DBGrid1CellClick(int row, int)
{
    if (!Table1.moveTo(row))
        return;
    Edit1->setText(Table1.fieldByName(DescField).asString());
}

void TForm7::Button1Click()
{
    // With no row to describe this starts a row without a matrix, which the table refuses.
    Table1.edit();
    try {
        Table1.fieldByName(DescField).setAsString(Edit1->text());
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
    fillGrid();
}

void TForm7::Button2Click()
{
    Table1.close();
    close();
}

