// Transactions, edit sessions and edit operations, and the write lock that
// keeps a second process from writing the same geodatabase.
#include "enginetesting.h"

#include "com/fault.h"

using namespace enginetest;

namespace {

// Each test starts on a new geodatabase with one Items table and drives it through several
// interfaces of the same workspace object: ITransactions for bare transactions, IWorkspaceEdit for
// edit sessions and the operations inside them. Rows are added through the table and counted again
// after a commit, an abort or a stop, which shows what each one kept. A transaction and an edit
// session shut each other out, so a test must close one before it starts the other. The lock test
// runs a second process against the same path, and the last test makes a commit fail on purpose.
class Transactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = createWorkspace(dir, "tx.gdb");
        table =
            createTable(workspace, u"Items",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
        // These assignments ask the workspace object for its other interfaces, so both pointers
        // act on the same connection and each holds a reference that keeps it open.
        transactions = workspace;
        edit = workspace;
    }

    // CreateRow alone puts the row in the table, and no Store is needed for it to be counted. A
    // failed assertion leaves this helper but not the test that called it.
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            com::Ptr<IRow> row;
            ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
        }
    }

    LONG rows()
    {
        // Starts at -1, so a RowCount that fails without writing its result cannot pass for an
        // empty table.
        LONG count = -1;
        table->RowCount(nullptr, &count);
        return count;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
    com::Ptr<ITransactions> transactions;
    com::Ptr<IWorkspaceEdit> edit;
};

TEST_F(Transactions, CommitKeepsAndAbortDiscardsEveryRowOfTheTransaction)
{
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    VARIANT_BOOL in = VARIANT_FALSE;
    transactions->InTransaction(&in);
    EXPECT_EQ(in, VARIANT_TRUE);
    addRows(3);
    ASSERT_EQ(transactions->CommitTransaction(), S_OK);
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    addRows(2);
    // The connection sees its own uncommitted rows: 3 committed and 2 pending make 5, and the
    // abort brings the count back to 3.
    EXPECT_EQ(rows(), 5);
    ASSERT_EQ(transactions->AbortTransaction(), S_OK);
    EXPECT_EQ(rows(), 3);
    transactions->InTransaction(&in);
    EXPECT_EQ(in, VARIANT_FALSE);
    // Committing or aborting with none open changes nothing.
    EXPECT_EQ(transactions->CommitTransaction(), S_OK);
    EXPECT_EQ(transactions->AbortTransaction(), S_OK);
    EXPECT_EQ(rows(), 3);
}

TEST_F(Transactions, AnAbortedTransactionAlsoTakesTheTablesItCreated)
{
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    com::Ptr<ITable> temporary =
        createTable(workspace, u"Temporary", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    ASSERT_TRUE(temporary);
    ASSERT_EQ(transactions->AbortTransaction(), S_OK);
    com::Ptr<ITable> opened;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Temporary").get(), &opened),
              fdo::E_TABLE_NOT_FOUND);
    com::Ptr<IRow> row;
    // The table object outlives the table it stood for. A write through it must report the missing
    // table and must not bring the table back.
    EXPECT_EQ(temporary->CreateRow(&row), fdo::E_TABLE_NOT_FOUND);
}

// A statement that changes many rows of the transaction works, and one
// that fails after changing them takes back only its own changes, also once
// its journal has outgrown memory and gone to a file.
TEST_F(Transactions, AStatementOfManyPagesWorksAndAFailedOneTakesBackOnlyItsOwn)
{
    com::Ptr<IField> must = field(u"Must", esriFieldTypeInteger);
    // The column has to refuse NULL, as this is what makes the second UPDATE below fail.
    com::Ptr<IFieldEdit>(must)->put_IsNullable(VARIANT_FALSE);
    com::Ptr<ITable> wide = createTable(
        workspace, u"Wide",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Body", esriFieldTypeString, 2000), must}));
    constexpr int kWideRows = 1000;  // about a megabyte of pages
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    com::Ptr<ICursor> insert;
    ASSERT_EQ(wide->Insert(VARIANT_TRUE, &insert), S_OK);
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(wide->CreateRowBuffer(&buffer), S_OK);
    for (int i = 0; i < kWideRows; ++i) {
        // Row i is filled with one letter, 'a' + i % 26, so rows 0 and 26 both hold 'a' and the
        // check at the end can work out each row's text from its position.
        buffer->put_Value(1, text(std::u16string(1000, static_cast<char16_t>(u'a' + i % 26))));
        buffer->put_Value(2, com::Variant(static_cast<int32_t>(i)));
        com::Variant oid;
        ASSERT_EQ(insert->InsertRow(buffer, &oid), S_OK) << narrow(errorText());
    }
    // The insert cursor may still hold rows in its buffer, and the UPDATE can change only rows
    // that are in the table.
    ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    insert = nullptr;
    ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(u"UPDATE Wide SET Body = upper(Body)").get()), S_OK)
        << narrow(errorText());
    // Only the row with OBJECTID 1000 gets NULL. Visited in id order it is the last one, so 999
    // rows have been changed already when the statement fails and must be put back.
    const std::u16string failing = u"UPDATE Wide SET Body = lower(Body), Must = CASE WHEN OBJECTID = " +
                                   u16(std::to_string(kWideRows)) + u" THEN NULL ELSE Must + 1 END";
    EXPECT_TRUE(FAILED(workspace->ExecuteSQL(com::Bstr(failing).get())));
    // The failed statement must leave the transaction open, with the inserts and the first UPDATE
    // still in it to commit.
    ASSERT_EQ(transactions->CommitTransaction(), S_OK) << narrow(errorText());

    com::Ptr<ICursor> cursor;
    ASSERT_EQ(wide->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    int count = 0;
    for (com::Ptr<IRow> row; cursor->NextRow(&row) == S_OK; ++count) {
        com::Variant body, value;
        row->get_Value(1, &body);
        row->get_Value(2, &value);
        ASSERT_EQ(body.vt, VT_BSTR);
        // Upper case shows that the first UPDATE was kept and the lower() of the failed one
        // undone. An unchanged number, such as 5 and not 6 in the row at position 5, shows the
        // same for Must + 1.
        EXPECT_EQ(com::bstrView(body.bstrVal), std::u16string(1000, static_cast<char16_t>(u'A' + count % 26)))
            << count;
        EXPECT_EQ(value.vt == VT_I4 ? value.lVal : -1, count);
    }
    EXPECT_EQ(count, kWideRows);
}

TEST_F(Transactions, AnAbortedEditOperationLeavesNoRowBehind)
{
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    // These two rows belong to an operation that is closed before the next one starts, so the
    // abort below must not reach them.
    addRows(2);
    ASSERT_EQ(edit->StopEditOperation(), S_OK);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    addRows(3);
    // Buffered rows not yet flushed belong to the operation too.
    com::Ptr<ICursor> insert;
    table->Insert(VARIANT_TRUE, &insert);
    com::Ptr<IRowBuffer> buffer;
    table->CreateRowBuffer(&buffer);
    insert->InsertRow(buffer, nullptr);
    ASSERT_EQ(edit->AbortEditOperation(), S_OK);
    // The abort has already dropped the buffered row. Flushing afterwards succeeds but writes
    // nothing, so the count stays 2 and does not become 3.
    EXPECT_EQ(insert->Flush(), S_OK);
    insert = nullptr;
    EXPECT_EQ(rows(), 2);
    VARIANT_BOOL hasEdits = VARIANT_FALSE;
    edit->HasEdits(&hasEdits);
    // The closed operation still counts as an edit of the session, although the one after it was
    // aborted.
    EXPECT_EQ(hasEdits, VARIANT_TRUE);
    ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
    EXPECT_EQ(rows(), 2);
}

TEST_F(Transactions, StopEditingWithoutSavingDiscardsTheSession)
{
    addRows(1);
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    VARIANT_BOOL editing = VARIANT_FALSE;
    edit->IsBeingEdited(&editing);
    EXPECT_EQ(editing, VARIANT_TRUE);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    addRows(4);
    ASSERT_EQ(edit->StopEditOperation(), S_OK);
    // Stopping without saving also undoes operations that were closed properly: the 4 rows go, and
    // only the one added before the session stays.
    ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
    EXPECT_EQ(rows(), 1);
    edit->IsBeingEdited(&editing);
    EXPECT_EQ(editing, VARIANT_FALSE);
}

TEST_F(Transactions, EditStatesRefuseCallsOutOfOrder)
{
    // With no session open, starting an operation or stopping the session reports that nothing is
    // being edited, while ending an operation reports the missing operation.
    EXPECT_EQ(edit->StartEditOperation(), fdo::E_NOT_EDITING);
    EXPECT_EQ(edit->StopEditOperation(), fdo::E_NOT_IN_EDIT_OPERATION);
    EXPECT_EQ(edit->AbortEditOperation(), fdo::E_NOT_IN_EDIT_OPERATION);
    EXPECT_EQ(edit->StopEditing(VARIANT_TRUE), fdo::E_NOT_EDITING);
    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    EXPECT_EQ(edit->StartEditing(VARIANT_FALSE), fdo::E_ALREADY_EDITING);
    EXPECT_EQ(transactions->StartTransaction(), fdo::E_ALREADY_EDITING);
    ASSERT_EQ(edit->StartEditOperation(), S_OK);
    EXPECT_EQ(edit->StartEditOperation(), fdo::E_EDIT_OPERATION_OPEN);
    // A session cannot stop over an open operation. The refusal leaves both as they were, so the
    // two stops below succeed in the right order.
    EXPECT_EQ(edit->StopEditing(VARIANT_TRUE), fdo::E_EDIT_OPERATION_OPEN);
    EXPECT_FALSE(errorText().empty());
    ASSERT_EQ(edit->StopEditOperation(), S_OK);
    ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    // The exclusion holds in this direction too: an open transaction bars an edit session as well
    // as a second transaction.
    EXPECT_EQ(edit->StartEditing(VARIANT_FALSE), fdo::E_TRANSACTION_OPEN);
    EXPECT_EQ(transactions->StartTransaction(), fdo::E_TRANSACTION_OPEN);
    transactions->AbortTransaction();
}

TEST_F(Transactions, ASecondProcessReadsButCannotWriteWhileTheFirstHoldsTheLock)
{
    addRows(2);  // the first write takes the lock
    std::string path = dir.file("tx.gdb");
    // The child reports through its exit code, and each step that can go wrong returns a number of
    // its own, which tells the parent where it stopped.
    int code = inChildProcess([&] {
        com::Ptr<IWorkspace> other;
        if (openWorkspace(path, other) != S_OK)
            return 1;
        com::Ptr<ITable> items;
        if (com::Ptr<IFeatureWorkspace>(other)->OpenTable(com::Bstr(u"Items").get(), &items) != S_OK)
            return 2;
        // The lock bars writers only, so the second process must still read both rows.
        LONG count = 0;
        if (items->RowCount(nullptr, &count) != S_OK || count != 2)
            return 3;
        com::Ptr<IRow> row;
        if (items->CreateRow(&row) != fdo::E_LOCK_CONFLICT)
            return 4;
        if (errorText().find(u"another process") == std::u16string::npos)
            return 5;
        if (com::Ptr<ITransactions>(other)->StartTransaction() != fdo::E_LOCK_CONFLICT)
            return 6;
        return 0;
    });
    EXPECT_EQ(code, 0);
    // Once the first process lets go, another may write.
    table = nullptr;
    // Every pointer to the workspace or its table has to go, as one that is left would keep the
    // geodatabase open and its write lock held.
    transactions = nullptr;
    edit = nullptr;
    workspace = nullptr;
    code = inChildProcess([&] {
        com::Ptr<IWorkspace> other;
        if (openWorkspace(path, other) != S_OK)
            return 1;
        com::Ptr<ITable> items;
        com::Ptr<IFeatureWorkspace>(other)->OpenTable(com::Bstr(u"Items").get(), &items);
        com::Ptr<IRow> row;
        return items && items->CreateRow(&row) == S_OK ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(Transactions, InjectedFailuresOfTheTransactionCallsReachTheCaller)
{
    com::faults().arm("ITransactions::CommitTransaction", E_FAIL, u"commit refused");
    ASSERT_EQ(transactions->StartTransaction(), S_OK);
    // The armed fault supplies both the result code and the error text that the caller sees.
    EXPECT_EQ(transactions->CommitTransaction(), E_FAIL);
    EXPECT_EQ(errorText(), u"commit refused");
    VARIANT_BOOL in = VARIANT_FALSE;
    transactions->InTransaction(&in);
    EXPECT_EQ(in, VARIANT_TRUE) << "a refused commit leaves the transaction open";
    EXPECT_EQ(transactions->AbortTransaction(), S_OK);
}

}  // namespace
