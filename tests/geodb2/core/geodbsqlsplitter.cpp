// Splitting SQL directive values into statements.
#include "core/geodbsqlsplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds SQL directive values to splitSqlStatements and compares the status and the statements
// together, because some statuses still deliver the text while others leave the array empty. A
// value that starts with the delimiter header is cut at its separator; other text comes back whole
// as one trimmed statement. The split helper begins with an empty array for each call, and a
// separate test covers an array that already holds something.
struct Split {
    uint32_t status;
    std::vector<std::string> statements;
};

Split split(const std::string& sql)
{
    wyn::ex::UStringArray array;
    Split result{splitSqlStatements(wyn::ex::UString(sql.c_str()), array), {}};
    for (const wyn::ex::UString& s : array)
        result.statements.push_back(s.toUtf8());
    return result;
}

TEST(SqlSplitter, Statuses)
{
    // Pieces are trimmed and empty ones dropped, so "a|b ||  c" gives a, b and c. A piece that
    // starts with # is dropped whole, including the lines after the comment. A header without
    // statements gives none, whereas an empty text without a header gives one empty statement.
    struct Case {
        const char* sql;
        uint32_t status;
        std::vector<std::string> statements;
    } cases[] = {
        {"ORX_SQL_DELIMITER ;\nINSERT INTO t VALUES (1);\nUPDATE t SET a = 2;\n",
         0,
         {"INSERT INTO t VALUES (1)", "UPDATE t SET a = 2"}},
        {"  \t ORX_SQL_DELIMITER | a|b ||  c  ", 0, {"a", "b", "c"}},
        {"ORX_SQL_DELIMITER /\n# comment\nDELETE FROM t\n/", 0, {}},
        {"ORX_SQL_DELIMITER /\nDELETE FROM t\n/\n  # gone\n/ SELECT 1", 0, {"DELETE FROM t", "SELECT 1"}},
        {"ORX_SQL_DELIMITER ;; SELECT 1;; SELECT 2", kSqlSeparatorTooLong, {}},
        {"ORX_SQL_DELIMITER", 0, {}},
        {"ORX_SQL_DELIMITER   \n ", 0, {}},
        {"SELECT 1; SELECT 2", kSqlMaybeSeveralStatements, {"SELECT 1; SELECT 2"}},
        {"  SELECT 1  \n", 0, {"SELECT 1"}},
        {"", 0, {""}},
        {" \t\r\n", 0, {""}},
        {"orx_sql_delimiter ; SELECT 1; SELECT 2",
         kSqlMaybeSeveralStatements,
         {"orx_sql_delimiter ; SELECT 1; SELECT 2"}},
        {"SELECT 1 ORX_SQL_DELIMITER ; x", kSqlHeaderNotFirst, {"SELECT 1 ORX_SQL_DELIMITER ; x"}},
        {"ORX_SQL_DELIMITERX ; a", kSqlHeaderNotFirst, {"ORX_SQL_DELIMITERX ; a"}},
    };
    for (const Case& c : cases) {
        const Split got = split(c.sql);
        EXPECT_EQ(got.status, c.status) << c.sql;
        EXPECT_EQ(got.statements, c.statements) << c.sql;
    }
}

TEST(SqlSplitter, AppendsToWhatTheArrayHolds)
{
    // The two new statements go behind the existing one: a lands at index 1 and b at index 2.
    wyn::ex::UStringArray array{wyn::ex::UString("first")};
    EXPECT_EQ(splitSqlStatements(wyn::ex::UString("ORX_SQL_DELIMITER ; a;b"), array), 0u);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0], wyn::ex::UString("first"));
    EXPECT_EQ(array[2], wyn::ex::UString("b"));
}

TEST(SqlSplitter, KeepsTextBeyondAscii)
{
    const Split got = split("ORX_SQL_DELIMITER ; UPDATE t SET n = 'caf\xc3\xa9' ; SELECT '\xe6\x97\xa5'");
    EXPECT_EQ(got.statements,
              (std::vector<std::string>{"UPDATE t SET n = 'caf\xc3\xa9'", "SELECT '\xe6\x97\xa5'"}));
}

}  // namespace
