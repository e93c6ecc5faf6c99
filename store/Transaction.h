#pragma once

#include "store/Table.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace store {

namespace detail {
class SharedTransaction;
}

// One transaction over the tables of several open handles of one database folder (the matrix
// editor's change: MatrixDB.DB, ChannelDescDB.DB and ScreenDescDB together). Every post and
// delete through those handles is part of it; commit() stores them all at once, and a crash
// or kill at any moment leaves every one of the tables as before or every one as after.
// Ended without commit() (an error unwinding the caller, a refusal included), it stores none
// of them, drops a row still being written and leaves each handle showing the stored rows.
//
// Until commit() the changes are the handles' own: they read them, other handles and other
// programs read the tables as stored before and are not held up. From its start the
// transaction holds every one of its tables for writing: another writer waits (as a post
// waits: about one second, then its refusal), and the transaction itself waits that long for
// another program's writing to end before it refuses, naming the table ("the table is locked
// by another program").
//
// close() on one of the handles ends the transaction without storing. The transaction must
// not outlive its handles.
class Transaction
{
public:
    // Throws TableError when a table is not open, is read-only, is locked by another program,
    // or already takes part in a transaction, or when the tables are in different folders.
    explicit Transaction(std::initializer_list<Table *> tables);
    explicit Transaction(const std::vector<Table *> &tables);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Stores every change of the transaction. Throws TableError when they cannot be stored;
    // the transaction then stays open and stores nothing when it ends.
    void commit();

private:
    std::shared_ptr<detail::SharedTransaction> m_shared;
};

} // namespace store
