/*
 * Shows a dialog of past commands as a two-column list, with the matrix name beside the command
 * code and one row per AddHistoryEntry call, in call order. count, matrixAt and commandAt read the
 * rows back by index. The first button empties the list and the second closes the dialog. All
 * visible texts are set in retranslateUi, which runs once at construction and again on each
 * language change.
 */
#include "tools/Cmdlog.h"

#include "ui/Handler.h"
#include "ui/FormLook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TForm9::TForm9(QWidget *parent)
    : QDialog(parent, ui::dialogFlags())
{
    resize(369, 386);

    ListView1 = new QTreeWidget(this);
    ListView1->setColumnCount(2);
    ListView1->setColumnWidth(0, 240);
    ListView1->setColumnWidth(1, 80);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setUniformRowHeights(true);
    QFont f = ListView1->font();
    f.setPointSize(f.pointSize() + 2);
    ListView1->setFont(f);

    Button1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    // Passing this as the context object ends both connections when the dialog is destroyed.
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm9::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm9::Button2Click));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addLayout(buttons);
    // This must run after the list and both buttons exist, because it sets their texts.
    retranslateUi();
}

void TForm9::retranslateUi()
{
    setWindowTitle(tr("历史操作指令"));
    ListView1->setHeaderLabels({tr("矩阵标识"), tr("通信代码")});
    Button1->setText(tr("清   空"));
    Button2->setText(tr("返   回"));
}

void TForm9::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void TForm9::AddHistoryEntry(const QString &matrixName, const QString &command)
{
    // Giving the list as parent appends the row at the end and hands its ownership to the list;
    // equal entries stay as separate rows.
    auto *item = new QTreeWidgetItem(ListView1);
    item->setText(0, matrixName);
    item->setText(1, command);
}

int TForm9::count() const
{
    return ListView1->topLevelItemCount();
}

void TForm9::clear()
{
    ListView1->clear();
}

QString TForm9::matrixAt(int i) const
{
    const QTreeWidgetItem *item = ListView1->topLevelItem(i);
    // An index outside 0 to count()-1 finds no item and yields an empty string.
    return item ? item->text(0) : QString();
}

QString TForm9::commandAt(int i) const
{
    const QTreeWidgetItem *item = ListView1->topLevelItem(i);
    return item ? item->text(1) : QString();
}

void TForm9::Button1Click()
{
    clear();
}

void TForm9::Button2Click()
{
    close();
}
