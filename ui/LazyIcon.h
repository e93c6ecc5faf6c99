#pragma once

#include <QIcon>
#include <QString>

namespace ui {

// An icon whose picture file is read when the icon is first drawn or measured, not when it is
// made: the SVG icon engine (a plugin with libraries of its own) then loads once a menu, a
// button or a window first shows it, after the login window is on screen. Drawn, it is the
// icon QIcon(fileName) would be.
QIcon lazyIcon(const QString &fileName);

} // namespace ui
