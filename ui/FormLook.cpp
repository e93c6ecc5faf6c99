/*
 * Gives every dialog the shared look: window flags, a fixed client size derived from outer window
 * dimensions, a 12-pixel font, a byte limit on edits counted in GBK bytes, a password echo and
 * highlight colouring. fitCaptions stores each control's first geometry in the dynamic property
 * "laidOutPlace". Later calls, such as one after a language change, then start from the laid-out
 * place and not from a place already widened.
 */
#include "ui/FormLook.h"

#include "store/GbkText.h"
#include "ui/Language.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPalette>
#include <QValidator>
#include <QVariant>

namespace ui {

namespace {
// Border and caption of the window frame the places were laid out for.
constexpr int FrameWidth = 8;
constexpr int FrameHeight = 34;

class ByteLimit : public QValidator
{
public:
    ByteLimit(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString &input, int &) const override
    {
        // Invalid rather than Intermediate, so the line edit rejects the keystroke or paste that
        // would push the text past the limit.
        return store::gbkLength(input) <= m_maxBytes ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};
} // namespace

Qt::WindowFlags dialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
         | Qt::WindowCloseButtonHint;
}

void setDialogFrame(QDialog *dialog, int left, int top, int outerWidth, int outerHeight)
{
    dialog->setWindowFlags(dialogFlags());
    QFont font = dialog->font();
    font.setPixelSize(12);
    dialog->setFont(font);
    // The fixed size is the client area. For example, an outer 400 x 300 window becomes 392 x 266
    // after the 8 pixels of border and the 34 pixels of border and caption are removed.
    dialog->setFixedSize(outerWidth - FrameWidth, outerHeight - FrameHeight);
    dialog->move(left, top);
}

void setByteLimit(QLineEdit *edit, int maxBytes)
{
    // Every character takes at least one byte, so maxBytes characters is an upper bound, and the
    // validator tightens it for two-byte characters.
    edit->setMaxLength(maxBytes); // never more characters than bytes
    edit->setValidator(new ByteLimit(maxBytes, edit));
}

void setPasswordEcho(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void setHighlightText(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    widget->setPalette(palette);
}

namespace {
// A caption's own width, its mnemonic marker left out.
int textWidth(const QWidget *control, QString text)
{
    text.remove(QLatin1Char('&'));
    return control->fontMetrics().horizontalAdvance(text);
}
} // namespace

int captionWidth(const QWidget *control)
{
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control)
        || qobject_cast<const QLabel *>(control))
        return control->sizeHint().width();
    // The style's minimum width of a push button is no part of its caption.
    if (const auto *button = qobject_cast<const QPushButton *>(control))
        return textWidth(button, button->text()) + 12;
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return textWidth(group, group->title()) + 16;
    return 0;
}

void fitCaptions(std::initializer_list<Caption> controls)
{
    const bool chinese = language() == Language::Chinese;
    for (const Caption &c : controls) {
        QVariant laidOut = c.control->property("laidOutPlace");
        if (!laidOut.isValid()) {
            laidOut = c.control->geometry();
            c.control->setProperty("laidOutPlace", laidOut);
        }
        QRect place = laidOut.toRect();
        // Chinese keeps the laid-out width, and English only ever widens. With KeepRight the left
        // edge moves instead: a label 60 wide at x 100 that needs 80 gets left 80, and its right
        // edge stays at 159.
        const int width = chinese ? place.width() : qMax(place.width(), captionWidth(c.control));
        if (c.keep == Caption::KeepRight)
            place.setLeft(place.left() + place.width() - width);
        else
            place.setWidth(width);
        c.control->setGeometry(place);
    }
}

} // namespace ui
