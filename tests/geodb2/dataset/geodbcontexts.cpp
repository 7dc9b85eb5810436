// The write contexts: when they start, save and end edit operations and
// numbered transactions, what they skip, their messages, and the rows that
// are left in a real geodatabase after a commit or a rollback.
#include "dataset/geodbcontexts.h"

#include "enginetesting.h"
#include "orx/host/hostlogfile.h"

using namespace enginetest;

namespace {

// Records the workspace operations; an operation named in failing fails.
class RecordingWorkspace : public GeodbContextWorkspace {
public:
    explicit RecordingWorkspace(std::string formatTypeName = "GEODATABASE_FILE")
        : formatTypeName_(std::move(formatTypeName))
    {
    }

    // The flag is set while the argument is evaluated, so editing becomes true even when this step
    // is scripted to fail.
    uint32_t startEditing() override { return record("startEditing", editing = true); }
    uint32_t startEditOperation() override { return record("startEditOperation"); }
    uint32_t stopEditOperation() override { return record("stopEditOperation"); }
    uint32_t abortEditOperation() override { return record("abortEditOperation"); }
    // The save flag becomes part of the recorded name, which lets a test tell a kept session from
    // a discarded one. As with the start, editing changes whatever status is returned.
    uint32_t stopEditing(bool save) override
    {
        editing = false;
        return record(save ? "stopEditing(save)" : "stopEditing(discard)");
    }
    bool isBeingEdited() override { return editing; }
    // The number is part of the recorded text, so the tests can check which transaction the
    // context meant.
    uint32_t startTransaction(uint32_t n) override { return record("start " + std::to_string(n)); }
    uint32_t commitTransaction(uint32_t n) override { return record("commit " + std::to_string(n)); }
    uint32_t rollbackTransaction(uint32_t n) override { return record("rollback " + std::to_string(n)); }
    uint32_t flushWritingCursors() override { return record("flush"); }
    uint32_t flushPendingUpdates() override { return record("flushPending"); }
    std::string contextFormatTypeName() const override { return formatTypeName_; }

    std::vector<std::string> calls;
    // Compared with the complete recorded text: "commit 1" makes that commit fail and lets "commit
    // 2" through.
    std::string failing;
    bool editing = false;

private:
    // The unnamed flag is ignored; it lets startEditing set its state within the same expression.
    // A failing call is recorded as well, so calls lists attempts and not successes.
    uint32_t record(const std::string& call, bool = false)
    {
        calls.push_back(call);
        return call == failing ? 1 : 0;
    }
    std::string formatTypeName_;
};

// Feeds count features; returns which were written ("w") or skipped ("-"),
// with the workspace calls each one caused.
std::vector<std::string> feed(IGeodbContext& context, RecordingWorkspace& workspace, int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) {
        // Emptied before each feature so that an entry holds just its own calls. After feed
        // returns, calls therefore holds what the last feature caused.
        workspace.calls.clear();
        // Starts as true, so a "-" entry proves that the context itself refused the feature.
        bool writeIt = true;
        EXPECT_EQ(context.beforeFeature(writeIt), 0u) << "feature " << i;
        std::string entry = std::to_string(i) + (writeIt ? "w" : "-");
        for (const auto& call : workspace.calls)
            entry += " " + call;
        out.push_back(entry);
    }
    return out;
}

TEST(TransactionContext, SkipsTheStartTransactionsAndCommitsEveryInterval)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    // Two transactions of three features are to be skipped, which makes 2 * 3 = 6 features.
    GeodbTransactionContext context(&log, &workspace, 2, 3);
    EXPECT_EQ(context.announce(), 0u);
    EXPECT_EQ(log.lastMessage(901892)->params[0], "Esri Geodatabase");
    // Features 1 to 6 use up the skipped transactions and 7 opens number 3. Feature 10 finds the
    // three features 7, 8 and 9 behind it, so pending updates are flushed, 3 is committed and 4
    // opened before 10 is written into it.
    EXPECT_EQ(feed(context, workspace, 11),
              (std::vector<std::string>{"1-", "2-", "3-", "4-", "5-", "6-", "7w start 3", "8w", "9w",
                                        "10w flushPending commit 3 start 4", "11w"}));
    ASSERT_EQ(log.count(901873), 1u);
    EXPECT_EQ(log.lastMessage(901873)->params[0], "3");
    // The first written transaction is the context's own: a second start is refused.
    EXPECT_EQ(context.startTransaction(), 901819u);
    // The message names the number before the open one: here 4 is open and 3 is named.
    EXPECT_EQ(log.lastMessage(901819)->params[0], "3");
    workspace.calls.clear();
    // An argument of 1 ends the write by committing the open transaction; 0 rolls it back, as a
    // later test shows.
    EXPECT_EQ(context.finish(1), 0u);
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"commit 4"}));
    EXPECT_EQ(log.lastMessage(901874)->params[0], "4");
}

TEST(TransactionContext, DefaultsCommitEveryThousandAndFinishCommitsEvenAnEmptyWrite)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    GeodbTransactionContext context(&log, &workspace, 0, 1000);
    // One feature more than the interval, because a commit happens when the next feature arrives
    // and not when the interval fills. Index 1000 holds feature 1001.
    std::vector<std::string> fed = feed(context, workspace, 1001);
    EXPECT_EQ(fed[0], "1w start 1");
    EXPECT_EQ(fed[999], "1000w");
    EXPECT_EQ(fed[1000], "1001w flushPending commit 1 start 2");

    // No feature passes through this context, so no start is recorded, yet finish still commits
    // number 1.
    RecordingWorkspace idle;
    GeodbTransactionContext empty(&log, &idle, 0, 1000);
    EXPECT_EQ(empty.finish(1), 0u);
    EXPECT_EQ(idle.calls, (std::vector<std::string>{"commit 1"}));
    EXPECT_EQ(log.lastMessage(901874)->params[0], "1");
}

TEST(TransactionContext, ExplicitRequestsBoundariesAndRollbacks)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    GeodbTransactionContext context(&log, &workspace, 0, 10);
    EXPECT_EQ(context.startTransaction(), 0u);
    EXPECT_EQ(context.commitTransaction(), 0u);
    EXPECT_EQ(context.startTransaction(), 0u) << "the next number starts";
    EXPECT_EQ(context.transactionNumber(), 2u);
    // Number 2 is open, so the request is refused before it reaches the workspace; the list of
    // calls below holds no further start.
    EXPECT_EQ(context.startTransaction(), 901819u);
    EXPECT_EQ(log.lastMessage(901819)->params[0], "1");
    EXPECT_EQ(context.rollbackTransaction(), 0u);
    // Only a commit moves the number on. After the rollback of 2, the next feature starts 2 again.
    EXPECT_EQ(context.transactionNumber(), 2u) << "a rolled-back number is used again";
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"start 1", "commit 1", "start 2", "rollback 2"}));
    // A new feature type closes the transaction; the next feature opens one.
    workspace.calls.clear();
    // The first of these features opens number 2 and the boundary commits it. feed empties the
    // calls, so the commit shows indirectly, in the next start carrying number 3.
    feed(context, workspace, 2);
    EXPECT_EQ(context.endTransactionAtBoundary(), 0u);
    EXPECT_EQ(feed(context, workspace, 1), (std::vector<std::string>{"1w start 3"}));
    // While skipping, a boundary counts a partly filled transaction as complete.
    RecordingWorkspace skipped;
    // One transaction of five features is to be skipped. After two features the boundary closes it
    // early, so the next feature is written in number 2 and not skipped as the third of five.
    GeodbTransactionContext restart(&log, &skipped, 1, 5);
    feed(restart, skipped, 2);
    EXPECT_EQ(restart.endTransactionAtBoundary(), 0u);
    EXPECT_EQ(feed(restart, skipped, 1), (std::vector<std::string>{"1w start 2"}));
}

TEST(TransactionContext, FailedStepsChangeNothingAndFinishRollsBackByNumber)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    GeodbTransactionContext context(&log, &workspace, 0, 2);
    // With the start failing, beforeFeature passes the status on and leaves the transaction
    // closed, so the next call tries number 1 again.
    workspace.failing = "start 1";
    bool writeIt = false;
    EXPECT_EQ(context.beforeFeature(writeIt), 1u);
    EXPECT_FALSE(context.transactionOpen());
    workspace.failing.clear();
    EXPECT_EQ(context.beforeFeature(writeIt), 0u) << "the boundary is still there";
    EXPECT_EQ(workspace.calls.back(), "start 1");
    // This is the second feature let through, which fills the interval of 2. The next call is
    // therefore the one that must commit.
    EXPECT_EQ(context.beforeFeature(writeIt), 0u);
    workspace.failing = "commit 1";
    EXPECT_EQ(context.beforeFeature(writeIt), 1u);
    // After the failed commit the number stays 1 and the transaction stays open, which is what
    // lets finish roll back that same number.
    EXPECT_EQ(context.transactionNumber(), 1u);
    workspace.failing.clear();
    EXPECT_EQ(context.finish(0), 0u);
    EXPECT_EQ(workspace.calls.back(), "rollback 1");
    const orxhost::LogRecord* rolledBack = log.lastMessage(901965);
    // Stops the test on a missing message, since the lines below read through the pointer.
    ASSERT_NE(rolledBack, nullptr);
    EXPECT_EQ(rolledBack->params[0], "1");
    EXPECT_EQ(rolledBack->params[1], "0");
    EXPECT_EQ(rolledBack->params[2], "TRANSACTION");
    // Nothing written: finish has nothing to commit.
    RecordingWorkspace skipping;
    // Three transactions are to be skipped and the interval is 0. The five features open no
    // transaction, so finish(1) makes no workspace call, unlike the idle context above that had
    // nothing to skip.
    GeodbTransactionContext all(&log, &skipping, 3, 0);
    feed(all, skipping, 5);
    skipping.calls.clear();
    EXPECT_EQ(all.finish(1), 0u);
    EXPECT_TRUE(skipping.calls.empty());
}

TEST(TransactionContext, TheProductWordFollowsTheFormatTypeNameExactly)
{
    // The name is matched exactly and with regard to case: the lower-case spelling falls back to
    // the general wording, as does the SDE format, which has no wording of its own.
    struct Case {
        const char* format;
        const char* word;
    } cases[] = {{"ESRI_MOBILE_GEODATABASE", "Esri Mobile Geodatabase"},
                 {"esri_mobile_geodatabase", "Esri Geodatabase"},
                 {"ESRI_KNOWLEDGE_GRAPH", "Esri Knowledge"},
                 {"GEODATABASE_SDE", "Esri Geodatabase"}};
    for (const Case& c : cases) {
        RecordingWorkspace workspace(c.format);
        GeodbTransactionContext context(nullptr, &workspace, 0, 1);
        EXPECT_EQ(context.productWord().toUtf8(), c.word) << c.format;
    }
    // Without a workspace there is no format name to ask for, and the general wording is used.
    GeodbTransactionContext withoutWorkspace(nullptr, nullptr, 0, 1);
    EXPECT_EQ(withoutWorkspace.productWord().toUtf8(), "Esri Geodatabase");
}

TEST(EditSessionContext, SavesTheOperationEveryIntervalAndEndsTheSession)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    GeodbEditSessionContext context(&log, &workspace, 2);
    // announce opens both the session and its first operation, which is why the first feature
    // below causes no call.
    EXPECT_EQ(context.announce(), 0u);
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"startEditing", "startEditOperation"}));
    // With an interval of 2, features 3 and 5 are the first past a full interval. The operation is
    // stopped and a new one started while the session itself stays open.
    EXPECT_EQ(feed(context, workspace, 5),
              (std::vector<std::string>{"1w", "2w", "3w stopEditOperation startEditOperation", "4w",
                                        "5w stopEditOperation startEditOperation"}));
    EXPECT_EQ(log.count(901975), 1u);
    // A session ended meanwhile (a dropped table) is opened again.
    workspace.editing = false;
    EXPECT_EQ(feed(context, workspace, 1), (std::vector<std::string>{"1w startEditing startEditOperation"}));
    workspace.calls.clear();
    EXPECT_EQ(context.finish(0), 0u);
    // The operation is ended before the session that contains it.
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"abortEditOperation", "stopEditing(discard)"}));
    workspace.calls.clear();
    EXPECT_EQ(context.finish(1), 0u) << "finish does nothing once the session is over";
    EXPECT_TRUE(workspace.calls.empty());
    // Explicit transactions are ignored, with one warning.
    EXPECT_EQ(context.startTransaction(), 0u);
    EXPECT_EQ(context.startTransaction(), 0u);
    EXPECT_EQ(log.count(901818), 1u);
    EXPECT_EQ(context.isEditSession(), 1u);

    RecordingWorkspace never;
    GeodbEditSessionContext unlimited(&log, &never, 0);
    EXPECT_EQ(unlimited.announce(), 0u);
    // Drops the calls made by announce, which would otherwise hide whether a feature caused any.
    never.calls.clear();
    feed(unlimited, never, 4);
    EXPECT_TRUE(never.calls.empty()) << "interval 0 saves only at the end";
}

TEST(NullContext, WritesEverythingAndFlushesAtTheEnd)
{
    orxhost::HostLogFile log;
    RecordingWorkspace workspace;
    GeodbNullContext context(&log, &workspace);
    EXPECT_EQ(feed(context, workspace, 2), (std::vector<std::string>{"1w", "2w"}));
    EXPECT_EQ(context.startTransaction(), 0u);
    // The repeated request succeeds like the first but adds no second message.
    EXPECT_EQ(context.startTransaction(), 0u);
    EXPECT_EQ(log.count(901825), 1u);
    EXPECT_EQ(log.lastMessage(901825)->severity, 1);
    EXPECT_EQ(context.finish(1), 0u);
    EXPECT_EQ(workspace.calls.back(), "flush");
    // The flush is the last step of this context, and its failure becomes the status of finish.
    workspace.failing = "flush";
    EXPECT_EQ(context.finish(1), 1u);
}

// The workspace operations over a real geodatabase: the contexts decide,
// the engine keeps or discards the rows.
class EngineWorkspace : public GeodbContextWorkspace {
public:
    // Sets up one table, one insert cursor and one row buffer that are used for the whole life of
    // the object, across transactions and edit sessions.
    explicit EngineWorkspace(const TempDir& dir)
    {
        workspace = createWorkspace(dir, "contexts.gdb");
        table =
            createTable(workspace, u"Written",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Seq", esriFieldTypeInteger)}));
        // VARIANT_TRUE asks for a buffered insert cursor. Its rows may wait in memory until Flush,
        // which is why commitTransaction and stopEditOperation flush first.
        table->Insert(VARIANT_TRUE, &cursor);
        table->CreateRowBuffer(&buffer);
    }

    void write(int seq)
    {
        // Index 1 is Seq, as OBJECTID was declared first. The same buffer serves all rows, since
        // InsertRow stores the values it holds at that moment.
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(seq)));
        ASSERT_EQ(cursor->InsertRow(buffer, nullptr), S_OK);
    }
    LONG stored()
    {
        // Starts at -1 so that a failed count cannot pass for an empty table.
        LONG count = -1;
        table->RowCount(nullptr, &count);
        return count;
    }

    uint32_t startEditing() override
    {
        // VARIANT_FALSE starts the session without undo and redo.
        return status(com::Ptr<IWorkspaceEdit>(workspace)->StartEditing(VARIANT_FALSE));
    }
    uint32_t startEditOperation() override
    {
        return status(com::Ptr<IWorkspaceEdit>(workspace)->StartEditOperation());
    }
    uint32_t stopEditOperation() override
    {
        // A failed flush returns 1 and leaves the operation open; stopping it anyway would keep an
        // incomplete set of rows.
        return flushWritingCursors() ? 1 : status(com::Ptr<IWorkspaceEdit>(workspace)->StopEditOperation());
    }
    uint32_t abortEditOperation() override
    {
        return status(com::Ptr<IWorkspaceEdit>(workspace)->AbortEditOperation());
    }
    uint32_t stopEditing(bool save) override
    {
        return status(com::Ptr<IWorkspaceEdit>(workspace)->StopEditing(save ? VARIANT_TRUE : VARIANT_FALSE));
    }
    bool isBeingEdited() override
    {
        VARIANT_BOOL editing = VARIANT_FALSE;
        com::Ptr<IWorkspaceEdit>(workspace)->IsBeingEdited(&editing);
        return editing != VARIANT_FALSE;
    }
    // ITransactions knows no numbers. They exist just in the context, so the argument is dropped
    // here and in the commit and the rollback.
    uint32_t startTransaction(uint32_t) override
    {
        return status(com::Ptr<ITransactions>(workspace)->StartTransaction());
    }
    uint32_t commitTransaction(uint32_t) override
    {
        // The same order as for an edit operation: buffered rows go out first, and a failed flush
        // prevents the commit.
        return flushWritingCursors() ? 1 : status(com::Ptr<ITransactions>(workspace)->CommitTransaction());
    }
    uint32_t rollbackTransaction(uint32_t) override
    {
        return status(com::Ptr<ITransactions>(workspace)->AbortTransaction());
    }
    uint32_t flushWritingCursors() override { return status(cursor->Flush()); }
    // Rows are only ever inserted here, through the cursor, so there are no updates to wait for.
    uint32_t flushPendingUpdates() override { return 0; }
    std::string contextFormatTypeName() const override { return "GEODATABASE_FILE"; }

    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
    com::Ptr<ICursor> cursor;
    com::Ptr<IRowBuffer> buffer;

private:
    // Reduces a COM result to the 0 or 1 the contexts expect. FAILED tests for failure codes, so
    // S_FALSE counts as success.
    static uint32_t status(HRESULT hr) { return FAILED(hr) ? 1 : 0; }
};

// Plays the part of the writer: beforeFeature must come before the row, because it may commit the
// old transaction and open the one this row belongs to.
void writeThrough(IGeodbContext& context, EngineWorkspace& workspace, int features)
{
    for (int i = 1; i <= features; ++i) {
        // Starts as false, so a row is written only if the context says so.
        bool writeIt = false;
        ASSERT_EQ(context.beforeFeature(writeIt), 0u);
        if (writeIt)
            workspace.write(i);
    }
}

TEST(ContextsOnRealRows, TransactionsKeepWhatWasCommittedWhenTheWriteIsAborted)
{
    TempDir dir;
    EngineWorkspace workspace(dir);
    orxhost::HostLogFile log;
    GeodbTransactionContext context(&log, &workspace, 0, 3);
    EXPECT_EQ(context.announce(), 0u);
    // Features 1 to 3 fall into transaction 1, 4 to 6 into 2, and 7 and 8 into 3, which is still
    // open when finish(0) rolls it back.
    writeThrough(context, workspace, 8);
    EXPECT_EQ(context.finish(0), 0u);
    EXPECT_EQ(workspace.stored(), 6) << "transactions 1 and 2 were committed, the third rolled back";
    // The count alone would not tell which rows went; this shows that those of the open
    // transaction did.
    EXPECT_EQ(searchOids(workspace.table, whereFilter(u"Seq > 6")), std::vector<LONG>{});
}

TEST(ContextsOnRealRows, TransactionsKeepEverythingWhenTheWriteEnds)
{
    TempDir dir;
    EngineWorkspace workspace(dir);
    orxhost::HostLogFile log;
    // With one transaction to skip, features 1 to 3 are passed over, 4 to 6 go into number 2, and
    // 7 and 8 into number 3, which finish(1) commits: 3 + 2 = 5 rows.
    GeodbTransactionContext context(&log, &workspace, 1, 3);
    writeThrough(context, workspace, 8);
    EXPECT_EQ(context.finish(1), 0u);
    EXPECT_EQ(workspace.stored(), 5) << "the first transaction of three features was skipped";
    EXPECT_EQ(searchOids(workspace.table, whereFilter(u"Seq = 3")), std::vector<LONG>{});
    // Feature 4 is the first row really inserted and so gets object ID 1.
    EXPECT_EQ(searchOids(workspace.table, whereFilter(u"Seq = 4")), std::vector<LONG>{1});
}

TEST(ContextsOnRealRows, AnAbortedEditSessionLeavesNothing)
{
    TempDir dir;
    EngineWorkspace workspace(dir);
    orxhost::HostLogFile log;
    {
        // The scope ends the first context before another one opens a session on the same
        // workspace.
        GeodbEditSessionContext context(&log, &workspace, 2);
        ASSERT_EQ(context.announce(), 0u);
        writeThrough(context, workspace, 5);
        EXPECT_EQ(context.finish(0), 0u);
    }
    // Operations were stopped at features 3 and 5, but discarding the session drops them too.
    // Committed transactions, by contrast, outlive an aborted write.
    EXPECT_EQ(workspace.stored(), 0);
    // The same workspace, cursor and buffer are used again, which shows that an aborted session
    // leaves them usable.
    GeodbEditSessionContext again(&log, &workspace, 2);
    ASSERT_EQ(again.announce(), 0u);
    writeThrough(again, workspace, 5);
    EXPECT_EQ(again.finish(1), 0u);
    EXPECT_EQ(workspace.stored(), 5);
}

}  // namespace
