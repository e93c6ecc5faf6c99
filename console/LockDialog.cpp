/*
 * Builds the lock dialog in code and fills it through offer; after accept, the caller reads
 * reason() and end(), since the dialog writes nothing itself. The reason field refuses any text
 * longer than 40 GBK bytes, and offer cuts a stored reason to those 40 bytes so the field accepts
 * it. The end picker works in local time, while its bounds and value are worked out in UTC through
 * locks::boundedEnd.
 */
#include "console/LockDialog.h"

#include "console/Locks.h"
#include "store/GbkText.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// The reason fits the 40 bytes LockDB keeps of it: typing stops there rather than the
// stored text being cut.
class ReasonValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Counts encoded bytes, not characters: 20 Chinese characters take 40 bytes, and a 21st is
        // refused.
        return store::gbkLength(input) <= 40 ? Acceptable : Invalid;
    }
};

} // namespace

LockDialog::LockDialog(QWidget *parent) : ui::FormDialog(parent)
{
    setEscapeCloses(true);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Edit1 = new QLineEdit(this);
    // Parented to Edit1, which owns it.
    Edit1->setValidator(new ReasonValidator(Edit1));
    Label3 = new QLabel(this);
    DateTimeEdit1 = new QDateTimeEdit(this);
    DateTimeEdit1->setCalendarPopup(true);
    DateTimeEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    Label4 = new QLabel(this);
    Button1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    // Enter in a field presses the default button and accepts.
    Button1->setDefault(true);

    // The output on top, the two fields under it, the buttons at the foot on the right.
    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 4);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Edit1, 1, 1, 1, 3);
    layout->addWidget(Label3, 2, 0);
    layout->addWidget(DateTimeEdit1, 2, 1, 1, 3);
    layout->addWidget(Label4, 3, 1, 1, 3);
    layout->addWidget(Button1, 4, 2);
    layout->addWidget(Button2, 4, 3);
    layout->setColumnStretch(1, 1);
    // Accept and reject only close the dialog; the caller decides what to store.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    retranslateUi();
    resize(340, 160);
}

void LockDialog::retranslateUi()
{
    setWindowTitle(tr("输出锁定"));
    Label2->setText(tr("原因"));
    Label3->setText(tr("截止时间"));
    Label4->setText(tr("最长 %1 天").arg(locks::MaxDays));
    Button1->setText(tr("确定"));
    Button2->setText(tr("取消"));
}

void LockDialog::offer(const QString &output, const QString &reason, const QDateTime &end, const QDateTime &now)
{
    Label1->setText(output);
    Edit1->setText(store::cutToBytes(reason, 40));
    // Both bounds go through boundedEnd, so the earliest choice is a minute after now and the
    // latest MaxDays ahead. They are converted to local time for the picker.
    DateTimeEdit1->setDateTimeRange(locks::boundedEnd(now, now).toLocalTime(),
                                    locks::boundedEnd(now.addDays(locks::MaxDays), now).toLocalTime());
    // An invalid end becomes DefaultHours after now, and one out of range is pulled to the nearer
    // bound.
    DateTimeEdit1->setDateTime(locks::boundedEnd(end, now).toLocalTime());
    Edit1->setFocus();
}

QString LockDialog::reason() const
{
    return Edit1->text();
}

QDateTime LockDialog::end() const
{
    // Turned back to UTC so endText stores it in its fixed form.
    return DateTimeEdit1->dateTime().toUTC();
}
