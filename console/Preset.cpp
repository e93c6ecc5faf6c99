/*
 * A dialog that asks for a preset number from 1 to 32 and a description. FormShow resets the
 * choice and refills the list in numeric order, with the main window's selected preset made
 * current. Button1Click keeps the number and the text and accepts, and Button2Click rejects. The
 * caller then reads chosenPreset, which stays 0 unless the dialog was confirmed.
 */
#include "console/Preset.h"

#include "console/Main.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

TForm8::TForm8(TForm1 *main)
    : ui::FormDialog(main)
    , m_main(main)
{
    setEscapeCloses(true); // leaves as the close box does
    resize(300, 150);

    Label1 = new QLabel(this);
    ComboBox1 = new QComboBox(this); // a drop-down list: no free text
    // Declared in text order; each showing puts them in numeric order.
    QStringList numbers;
    for (int n = 1; n <= 32; ++n)
        numbers << QString::number(n);
    std::sort(numbers.begin(), numbers.end());
    ComboBox1->addItems(numbers);
    Label2 = new QLabel(this);
    Edit1 = new QLineEdit(this);
    Button1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    retranslateUi();
    // Neither button takes the default role when it has focus.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 1, 0);

    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm8::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm8::Button2Click));
}

void TForm8::retranslateUi()
{
    setWindowTitle(tr("预置存储"));
    Label1->setText(tr("预置号"));
    Label2->setText(tr("注释说明"));
    Button1->setText(tr("确定"));
    Button2->setText(tr("取消"));
}


void TForm8::FormShow()
{
    // This is cleared at each showing, so a cancel or a close leaves chosenPreset at 0.
    m_chosen = 0;
    ComboBox1->clear();
    for (int n = 1; n <= 32; ++n)
        ComboBox1->addItem(QString::number(n));
    // The main window's preset n becomes index n-1, and a selection of 0 or less falls back to the
    // first item.
    ComboBox1->setCurrentIndex(qMax(0, m_main->selectedPreset() - 1));
    Edit1->clear();
}

void TForm8::Button1Click()
{
    const int position = ComboBox1->currentIndex();
    if (position < 0)
        return;
    // The items run 1 to 32 in order after FormShow, so index 4 is preset 5.
    m_chosen = position + 1;
    m_description = Edit1->text();
    accept();
}

void TForm8::Button2Click()
{
    reject();
}
