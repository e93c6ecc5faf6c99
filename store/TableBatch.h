#pragma once

#include "store/Table.h"

namespace store {

// Makes every post and delete through one open table handle part of one transaction, stored
// all at once by commit(); ended without commit() (an error unwinding the caller, a refusal
// included), it stores none of them, drops a row still being written and leaves the handle
// showing the stored rows only.
//
// Until commit() the rows are the handle's own: it reads them, other handles do not. The
// table stays locked for writing by others while the batch is open. close() on the handle
// ends the batch without storing. The batch must not outlive its handle.
class TableBatch
{
public:
    // Throws TableError when the table is not open, is read-only, is locked by another
    // program, or has a batch open already.
    explicit TableBatch(Table &table) : m_table(table), m_batch(table.beginBatch()) {}
    ~TableBatch() { m_table.dropBatch(m_batch); }
    TableBatch(const TableBatch &) = delete;
    TableBatch &operator=(const TableBatch &) = delete;

    // Stores the batch's changes. Throws TableError when they cannot be stored; the batch then
    // stays open and stores nothing when it ends.
    void commit() { m_table.commitBatch(m_batch); }

private:
    Table &m_table;
    int m_batch;
};

} // namespace store
