#pragma once

#include <QString>

namespace ui {

// Interface texts are written in the sources as UTF-8.
inline QString uiText(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace ui
