// Where-builder clauses run against a real table of the engine: whatever a
// feature's values hold, the clause selects only the rows the template
// means.
#include "core/commonwriterparams.h"

#include "enginetesting.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

struct Parcels {
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir);
    com::Ptr<ITable> table =
        createTable(workspace, u"Parcels",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"NAME", esriFieldTypeString, 40),
                            field(u"AREA", esriFieldTypeInteger)}));

    Parcels()
    {
        int area = 10;
        for (const char16_t* name : {u"a", u"b", u"O'Brien"}) {
            com::Ptr<IRow> row;
            EXPECT_EQ(table->CreateRow(&row), S_OK);
            EXPECT_EQ(row->put_Value(1, text(name)), S_OK);
            EXPECT_EQ(row->put_Value(2, com::Variant(static_cast<int32_t>(area))), S_OK);
            EXPECT_EQ(row->Store(), S_OK);
            area += 10;
        }
    }

    // The rows the template selects for a feature with these values; false
    // when the clause could not be made.
    bool select(const char* clause, std::initializer_list<std::pair<const char*, const char*>> values,
                std::vector<LONG>& oids)
    {
        orxhost::HostLogFile log;
        orxhost::HostFeature feature;
        for (const auto& [name, value] : values)
            feature.setAttribute(name, value);
        WhereEvaluation evaluation;
        if (evaluateWhereClauseAs(clause, feature, kGeodatabaseWriterContext, &log, evaluation) != 0)
            return false;
        const std::string& where = evaluation.result;
        oids = searchOids(table, whereFilter(std::u16string(where.begin(), where.end())));
        return true;
    }
};

TEST(WhereBuilderRows, AQuoteInAValueSelectsNoOtherRow)
{
    Parcels parcels;
    // The clause the values would make if they were pasted in as they are.
    EXPECT_EQ(searchOids(parcels.table, whereFilter(u"NAME = 'x' OR '1'='1'")).size(), 3u);

    std::vector<LONG> oids;
    ASSERT_TRUE(parcels.select("NAME%20=%20'@Value(NAME)'", {{"NAME", "x' OR '1'='1"}}, oids));
    EXPECT_TRUE(oids.empty());
    ASSERT_TRUE(parcels.select("NAME%20=%20'@Value(NAME)'", {{"NAME", "b' OR 'a'='a"}}, oids));
    EXPECT_TRUE(oids.empty());

    ASSERT_TRUE(parcels.select("NAME%20=%20'@Value(NAME)'", {{"NAME", "b"}}, oids));
    EXPECT_EQ(oids, (std::vector<LONG>{2}));
    ASSERT_TRUE(parcels.select("NAME%20=%20'@Value(NAME)'", {{"NAME", "O'Brien"}}, oids));
    EXPECT_EQ(oids, (std::vector<LONG>{3}));
}

TEST(WhereBuilderRows, ANumberPlaceTakesOnlyNumbers)
{
    Parcels parcels;
    std::vector<LONG> oids;
    ASSERT_TRUE(parcels.select("AREA%20=%20@Value(AREA)", {{"AREA", "20"}}, oids));
    EXPECT_EQ(oids, (std::vector<LONG>{2}));
    EXPECT_FALSE(parcels.select("AREA%20=%20@Value(AREA)", {{"AREA", "20 OR 1=1"}}, oids));
    EXPECT_FALSE(parcels.select("AREA%20=%20@Value(AREA)", {{"AREA", ""}}, oids));
}

}  // namespace
