#pragma once

// Reading a table's SQLite file past the table layer, as a checker must: what is really
// stored, whatever the program would make of it.

#include <QString>
#include <QStringList>
#include <QVector>

namespace reliability {

// "ok" when SQLite finds the file sound, else its first complaint (or why it cannot open it).
QString integrityCheck(const QString &file);

// Every row the query gives, each as its columns' texts ("" for NULL). Throws
// std::runtime_error when the file cannot be read.
QVector<QStringList> query(const QString &file, const QString &sql, const QStringList &arguments = {});

// The whole first table of the file in the order rows were added, each column as its storage
// class and value ("null:", "integer:5", "text:abc"), to tell any change.
QVector<QStringList> dump(const QString &file);

} // namespace reliability
