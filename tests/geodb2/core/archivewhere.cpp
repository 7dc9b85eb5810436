/*
 * Checks how a sentence of date conditions, given as a list of words, becomes a where clause in
 * the SQL dialect of the workspace, and how that clause is joined to one that exists already. Each
 * parsing case sets the format type and, where it matters, the DBMS kind in reader settings tied
 * to a log, then passes two clauses that the parser updates in place: the joined one and the
 * archive conditions alone. A refused sentence must log its status as the message number and leave
 * both clauses as they were. The two helpers for joining clauses and trimming a character range
 * are also tested directly.
 */
#include "core/archivewhere.h"

#include "core/readersettings.h"
#include "core/superstring.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

ORXObsoleteStringArrayImp wordsOf(const std::vector<std::string>& words)
{
    ORXObsoleteStringArrayImp list;
    for (const std::string& w : words)
        list.append(std::string_view(w));
    return list;
}

// The first date has no time and the second has one, so each dialect shows both: the missing time
// is written as 0:0:0, and 17:05:09 loses its leading zeros and becomes 17:5:9.
const std::vector<std::string> kSentence = {"GDB_FROM_DATE", "<=", "2020-01-01",         "AND",
                                            "GDB_TO_DATE",   ">",  "2020-03-04 17:05:09"};

struct DialectCase {
    GeodbFormatType format;
    uint32_t dbms;
    const char* clause;
};

TEST(ArchiveWhere, DatesBecomeLiteralsOfTheWorkspaceDialect)
{
    // The kFormatMdb row puts the month first, so 2020-03-04 turns into 3-4-2020; the other rows
    // keep year, month, day. For kFormatSde the DBMS kind alone decides between TO_DATE, a plain
    // quoted text and a date literal.
    const std::vector<DialectCase> cases = {
        {kFormatMdb, 0, "GDB_FROM_DATE <= #1-1-2020 0:0:0# AND GDB_TO_DATE > #3-4-2020 17:5:9#"},
        {kFormatFile, 0, "GDB_FROM_DATE <= date '2020-1-1 0:0:0' AND GDB_TO_DATE > date '2020-3-4 17:5:9'"},
        {kFormatMobileGeodatabase, 0,
         "GDB_FROM_DATE <= date '2020-1-1 0:0:0' AND GDB_TO_DATE > date '2020-3-4 17:5:9'"},
        {kFormatSde, 1,
         "GDB_FROM_DATE <= TO_DATE('2020-1-1 0:0:0','YYYY-MM-DD HH24:MI:SS') AND GDB_TO_DATE > "
         "TO_DATE('2020-3-4 17:5:9','YYYY-MM-DD HH24:MI:SS')"},
        {kFormatSde, 2, "GDB_FROM_DATE <= '2020-1-1 0:0:0' AND GDB_TO_DATE > '2020-3-4 17:5:9'"},
        {kFormatSde, 5, "GDB_FROM_DATE <= '2020-1-1 0:0:0' AND GDB_TO_DATE > '2020-3-4 17:5:9'"},
        {kFormatSde, 8, "GDB_FROM_DATE <= date '2020-1-1 0:0:0' AND GDB_TO_DATE > date '2020-3-4 17:5:9'"},
    };
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.dbms));
        HostLogFile log;
        GeodbReaderSettings settings(&log);
        settings.formatType = c.format;
        settings.dbmsKind = c.dbms;
        // Both start empty, so the joined clause must equal the archive clause, with no AND in
        // front.
        SuperString where, archive;
        ASSERT_EQ(parseArchiveWhere(&log, settings, wordsOf(kSentence), where, archive), 0u)
            << orxhost::test::describe(log);
        EXPECT_EQ(archive.stdString(), c.clause);
        EXPECT_EQ(where.stdString(), c.clause);
    }
}

TEST(ArchiveWhere, AWorkspaceWithoutADateDialectRefusesTheSentence)
{
    // An enterprise geodatabase of unknown DBMS has no date literal; a
    // clause with the date left out would be malformed.
    HostLogFile log;
    // The DBMS kind stays at its initial value, unlike in the kFormatSde rows above.
    GeodbReaderSettings settings(&log);
    settings.formatType = kFormatSde;
    SuperString where("A = 1"), archive;
    EXPECT_EQ(
        parseArchiveWhere(&log, settings, wordsOf({"GDB_FROM_DATE", "<=", "2020-01-01"}), where, archive),
        402394u);
    EXPECT_TRUE(logged(log, 402394, kORXError, {"2020-01-01"}));
    EXPECT_EQ(where.stdString(), "A = 1");
    EXPECT_TRUE(archive.stdString().empty());
}

struct FailureCase {
    std::vector<std::string> words;
    uint32_t status;
    std::vector<std::string> params;
};

TEST(ArchiveWhere, MalformedSentencesLeaveBothClauses)
{
    // An empty list and a dangling AND share one status. Field names are matched with case, so
    // gdb_from_date is refused, and 2020-02-30 has the form of a date but names no real day.
    const std::vector<FailureCase> cases = {
        {{}, 402397, {}},
        {{"GDB_FROM_DATE", "<=", "2020-01-01", "AND"}, 402397, {}},
        {{"gdb_from_date", "<=", "2020-01-01"}, 402396, {"gdb_from_date"}},
        {{"GDB_FROM_DATE", "<=", "2020-01-01", "AND", "SHAPE", ">", "2020-01-01"}, 402396, {"SHAPE"}},
        {{"GDB_FROM_DATE", "<=", "yesterday"}, 402394, {"yesterday"}},
        {{"GDB_FROM_DATE", "<=", "2020-02-30"}, 402394, {"2020-02-30"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        HostLogFile log;
        GeodbReaderSettings settings(&log);
        settings.formatType = kFormatFile;
        // Two different texts are preset, so a parser that cleared, swapped or partly wrote either
        // clause before failing would be noticed.
        SuperString where("OBJECTID > 10"), archive("old");
        EXPECT_EQ(parseArchiveWhere(&log, settings, wordsOf(c.words), where, archive), c.status);
        EXPECT_TRUE(logged(log, c.status, kORXError, c.params));
        EXPECT_EQ(where.stdString(), "OBJECTID > 10");
        EXPECT_EQ(archive.stdString(), "old");
    }
}

TEST(ArchiveWhere, QuotesAreStrippedAndTheWhereClauseJoined)
{
    HostLogFile log;
    GeodbReaderSettings settings(&log);
    settings.formatType = kFormatFile;
    SuperString where("OBJECTID > 10"), archive;
    // One quote opens the first word and two close the last, so stripping must not stop after a
    // single quote.
    ASSERT_EQ(parseArchiveWhere(&log, settings, wordsOf({"\"GDB_FROM_DATE", "<=", "2020-01-01\"\""}), where,
                                archive),
              0u);
    EXPECT_EQ(archive.stdString(), "GDB_FROM_DATE <= date '2020-1-1 0:0:0'");
    EXPECT_EQ(where.stdString(), "OBJECTID > 10 AND GDB_FROM_DATE <= date '2020-1-1 0:0:0'");
}

TEST(ArchiveWhere, JoiningKeepsTextsTheSystemEncodingCannotHold)
{
    // The comparison is made on UString, because a join that went through a narrow encoding could
    // lose the Chinese character.
    SuperString where(wyn::ex::UString(u"NAME = '\u4e2d'")), archive("GDB_TO_DATE > 1");
    joinWhereClauses(where, archive);
    EXPECT_EQ(where.ustring(), wyn::ex::UString(u"NAME = '\u4e2d' AND GDB_TO_DATE > 1"));
}

TEST(TrimCharRange, LeadingTrailingAndBoth)
{
    // The third argument selects the side: 1 leading, 2 trailing, 3 both. The same range is
    // reused, so each call must set it anew: in the six characters of "  a b " the leading trim
    // gives offset 2 and length 4, then the trailing trim must bring the offset back to 0 with
    // length 5.
    CharRange range;
    trimCharRange("   ", range, 3, ' ');
    EXPECT_EQ(range.length, 0u);
    trimCharRange("  a b ", range, 1, ' ');
    EXPECT_EQ(range.offset, 2u);
    EXPECT_EQ(range.length, 4u);
    trimCharRange("  a b ", range, 2, ' ');
    EXPECT_EQ(range.offset, 0u);
    EXPECT_EQ(range.length, 5u);
    trimCharRange("", range, 3, ' ');
    EXPECT_EQ(range.length, 0u);
    trimCharRange("xxaxx", range, 3, 'x');
    EXPECT_EQ(range.offset, 2u);
    EXPECT_EQ(range.length, 1u);
}

}  // namespace
