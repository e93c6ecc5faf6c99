#pragma once

#include "core/PlatformError.h"

#include <QString>

namespace store {

// A refusal of the tables: its text names the table, the field and the reason.
class TableError : public PlatformError
{
public:
    explicit TableError(const QString &message) : PlatformError(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The tables cannot be reached: the server the engine configuration names does not answer
// (or stopped answering during the operation). Its text names the table, the server and
// the reason. The next operation connects anew by itself.
class TablesUnreachable : public TableError
{
public:
    using TableError::TableError;
};

// The engine configuration file (engine.conf in the program folder) cannot be used; its text
// names the file and the line. No table of that folder is used until it is mended.
class EngineConfigError : public TableError
{
public:
    using TableError::TableError;
};

} // namespace store
