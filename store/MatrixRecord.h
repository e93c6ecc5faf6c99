#pragma once

#include <QString>

namespace store {

class Table;

// One row of the catalogue MatrixDB.DB: a matrix and its connection settings.
struct MatrixRecord
{
    QString Name;
    QString Type;
    int InNum = 0;
    int OutNum = 0;
    bool Audio = false;
    QString ComType;
    QString ComNum;     // empty when the field is empty
    QString IP;         // empty when the field is empty
    int Port = 5555;    // 5555 when the field is empty
    bool PortEmpty = true;
    QString Mask;       // empty when the field is empty
};

// Reads the current row of an open MatrixDB.DB handle. Numbers are taken as stored; a
// field that is not a number raises the table's conversion error.
MatrixRecord readMatrixRecord(Table &matrices);

} // namespace store
