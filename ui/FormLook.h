#pragma once

#include <Qt>

#include <initializer_list>

class QDialog;
class QLineEdit;
class QWidget;

// The look every dialog of the console shares.
namespace ui {

// A dialog window with a title, system menu and close box, but no minimise or maximise box.
Qt::WindowFlags dialogFlags();

// Title-bar close box only, the outer place and size of the window, the small dialog font.
void setDialogFrame(QDialog *dialog, int left, int top, int outerWidth, int outerHeight);
// The edit takes at most maxBytes bytes of code page 936 text (a Chinese character takes two),
// the width of the table field it is stored in, so what is typed is stored uncut.
void setByteLimit(QLineEdit *edit, int maxBytes);
// Every character of the edit shown as "*".
void setPasswordEcho(QLineEdit *edit);
// The text of a label or group box in the highlight colour.
void setHighlightText(QWidget *widget);

// The width a label, button, check box, radio button or group box needs to show its whole
// caption; 0 for any other control.
int captionWidth(const QWidget *control);
// A control laid out for its Chinese caption, and which edge stays where it is when a longer
// caption widens it (a label before its field keeps its right edge).
struct Caption
{
    QWidget *control;
    enum Edge { KeepLeft, KeepRight } keep = KeepLeft;
};
// In Chinese each control has the place its window laid it out at (its place at its first
// fitting); in English a control whose caption is longer is widened to the caption.
void fitCaptions(std::initializer_list<Caption> controls);

} // namespace ui
