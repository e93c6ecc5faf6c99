#pragma once

// Store-internal helpers shared by the table handle, the engines, the delivered tables and
// copying between engines.

#include <QVariant>
#include <QVector>

#include <memory>

namespace store {

class Table;
struct EngineConfig;

namespace detail {

class Engine;
class TableBackend;

// The engine a configuration names (for SQLite, the files of its folder).
std::shared_ptr<Engine> makeEngine(const EngineConfig &config);

// Makes a closed handle use engine instead of its folder's.
void bindEngine(Table &table, std::shared_ptr<Engine> engine);

// Every stored row of an open handle in its order, each checked as checkStoredRows checks it.
QVector<QVector<QVariant>> storedRows(Table &table);

// Adds rows to an open handle's table within its Transaction, each checked as a post checks
// it (widths, required fields, ranges, unique key), without reading the table anew after
// each; the handle shows the stored rows afterwards.
void appendRows(Table &table, const QVector<QVector<QVariant>> &rows);

// Removes every row of an open handle's table within its Transaction.
void deleteAllRows(Table &table);

// Checks every stored row of an open handle against the declared fields (widths, required
// fields, integer ranges, types, unique key); throws TableError at the first fault.
void checkStoredRows(Table &table);

// The engine's side of an open handle (nullptr while closed).
TableBackend *backendOf(const Table &table);

} // namespace detail
} // namespace store
