// The workspace core: SQL SELECT definitions split into their clauses.
#include "workspace/geodbworkspace.h"

#include "core/orxobsoletestringimp.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

ORXObsoleteStringArrayImp words(std::initializer_list<const char*> list)
{
    ORXObsoleteStringArrayImp array;
    for (const char* w : list)
        array.append(w);
    return array;
}

TEST(SelectDefinitions, SplitIntoColumnsTablesAndCondition)
{
    struct Case {
        ORXObsoleteStringArrayImp line;
        const char* columns;
        const char* tables;
        const char* where;
    } cases[] = {
        {words({"GEODB_DEF", "ft", "SELECT", "A", ",", "B", "FROM", "T1", ",", "T2", "WHERE", "X", "=", "1"}),
         "A , B", "T1 , T2", "X = 1"},
        // Lower-case "from" is a word of the column list.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "from", "t"}), "a from t", "", ""},
        // Without FROM there is only a column list, WHERE included.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "WHERE", "b"}), "a WHERE b", "", ""},
        {words({"GEODB_DEF", "ft", "SELECT", "a", "FROM", "t"}), "a", "t", ""},
        // The condition keeps later FROM and WHERE words.
        {words({"GEODB_DEF", "ft", "SELECT", "a", "FROM", "t", "WHERE", "x", "FROM", "WHERE"}), "a", "t",
         "x FROM WHERE"},
        {words({"GEODB_DEF", "ft", "SELECT"}), "", "", ""},
    };
    for (const Case& c : cases) {
        ORXObsoleteStringImp columns("old"), tables("old"), where("old");
        GeodbWorkspace::splitSelectStatement(c.line, 2, columns, tables, where);
        EXPECT_EQ(columns.str(), c.columns);
        EXPECT_EQ(tables.str(), c.tables);
        EXPECT_EQ(where.str(), c.where);
    }
}

} // namespace
