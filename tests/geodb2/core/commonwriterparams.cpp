/*
 * Checks the path from writer keywords to the decision for one feature: keywords are recorded and
 * validated into a mode record, then a feature's own attributes are weighed against the operation
 * and selection method of its type, and where-builder templates are evaluated with the feature's
 * values. Failures return 1, in most cases with an error in the log, while a feature that
 * conflicts with its type returns 0, is flagged to be skipped and is dumped to the log with a
 * warning. Most tests are tables of cases with a fresh log for each row, so that messages from one
 * row cannot satisfy another.
 */
#include "core/commonwriterparams.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;
using orxhost::LogRecord;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The message number and its parameters are read only when the status is not 0, so successful rows
// leave them at their defaults.
struct ValidationCase {
    const char* name;
    Pairs keywords;
    uint32_t status;
    WriterModeRecord expected;  // checked when the status is 0
    uint32_t message = 0;
    std::vector<std::string> params = {};
};

// Builds an expected record. The default arguments are what validation must yield for keywords
// that were not given, so a row names only what its keywords change.
WriterModeRecord mode(uint32_t operation, uint32_t handling = kTableCreateIfMissing,
                      uint32_t selection = kSelectMatchColumns, std::vector<std::string> columns = {},
                      uint32_t geometry = kUpdateGeometryYes, std::string clause = {})
{
    WriterModeRecord r;
    r.featureOperation = operation;
    r.tableHandling = handling;
    r.selectionMethod = selection;
    r.matchColumns = std::move(columns);
    r.updateGeometry = geometry;
    r.whereBuilderClause = std::move(clause);
    return r;
}

TEST(WriterParams, KeywordsValidatedIntoTheRecord)
{
    // The list of accepted values exactly as message 929500 must show it in its last parameter.
    const std::string ops = "'Insert','Update','Delete','Multiple'";
    // Names and values are compared without case but are not trimmed, so "update" passes and "
    // Update" is refused. In the column list a comma inside double quotes belongs to the name:
    // "A,B",C gives two columns. Update needs columns, or with BUILDER a clause, while Insert with
    // BUILDER needs none. The clause is stored in its escaped form, yet it is judged by its
    // decoded text: "%20where%20%20" holds nothing but the word where and counts as missing.
    const std::vector<ValidationCase> cases = {
        {"update lower case",
         {{"orx_feature_operation", "update"}, {"orx_match_columns", "ID"}},
         0,
         mode(kOperationUpdate, 0, 0, {"ID"})},
        {"mixed-case keyword",
         {{"ORX_Feature_Operation", "Delete"}, {"Orx_Match_Columns", "A,B"}},
         0,
         mode(kOperationDelete, 0, 0, {"A", "B"})},
        {"quoted columns",
         {{"orx_feature_operation", "Multiple"}, {"orx_match_columns", "\"A,B\",C"}},
         0,
         mode(kOperationMultiple, 0, 0, {"A,B", "C"})},
        {"table handling", {{"orx_table_handling", "truncate_existing"}}, 0, mode(kOperationInsert, 2)},
        {"geometry no",
         {{"orx_update_geometry", "No"}},
         0,
         mode(kOperationInsert, 0, 0, {}, kUpdateGeometryNo)},
        {"insert builder without clause",
         {{"orx_selection_method", "BUILDER"}},
         0,
         mode(kOperationInsert, 0, kSelectBuilder)},
        {"update builder",
         {{"orx_feature_operation", "Update"},
          {"orx_selection_method", "builder"},
          {"orx_where_builder_clause", "ID%20=%20@Value(ID)"}},
         0,
         mode(kOperationUpdate, 0, kSelectBuilder, {}, 0, "ID%20=%20@Value(ID)")},
        {"Put refused",
         {{"orx_feature_operation", "Put"}},
         1,
         {},
         929500,
         {"Geodatabase", "roads", "orx_feature_operation", "Put", ops}},
        {"leading blank refused",
         {{"orx_feature_operation", " Update"}},
         1,
         {},
         929500,
         {"Geodatabase", "roads", "orx_feature_operation", " Update", ops}},
        {"MATCH_ID refused",
         {{"orx_selection_method", "MATCH_ID"}},
         1,
         {},
         929500,
         {"Geodatabase", "roads", "orx_selection_method", "MATCH_ID", "'MATCH_COLUMNS','BUILDER'"}},
        {"false refused",
         {{"orx_update_geometry", "false"}},
         1,
         {},
         929500,
         {"Geodatabase", "roads", "orx_update_geometry", "false", "'yes','no'"}},
        {"unknown handling",
         {{"orx_table_handling", "KEEP"}},
         1,
         {},
         929500,
         {"Geodatabase", "roads", "orx_table_handling", "KEEP",
          "'CREATE_IF_MISSING','DROP_CREATE','TRUNCATE_EXISTING','USE_EXISTING'"}},
        {"update without columns",
         {{"orx_feature_operation", "Update"}},
         1,
         {},
         929505,
         {"Geodatabase", "roads", "orx_match_columns", "orx_selection_method", "MATCH_COLUMNS"}},
        {"builder of only WHERE",
         {{"orx_feature_operation", "Delete"},
          {"orx_selection_method", "BUILDER"},
          {"orx_where_builder_clause", "%20where%20%20"}},
         1,
         {},
         929505,
         {"Geodatabase", "roads", "orx_where_builder_clause", "orx_selection_method", "BUILDER"}},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostLogFile log;
        // A new object for each row is needed because the first value recorded for a keyword
        // stays. The two names given here come back as the first two parameters of every expected
        // message.
        CommonWriterParams params("Geodatabase", "roads", &log);
        for (const auto& [name, value] : c.keywords)
            EXPECT_TRUE(params.recordWriterKeyword(name, value));
        ASSERT_TRUE(params.hasWriterKeywords());
        WriterModeRecord record;
        EXPECT_EQ(params.validateWriterParams(record), c.status);
        if (c.status == 0) {
            EXPECT_EQ(record, c.expected);
            // A valid set of keywords must log nothing at all, not even a warning.
            EXPECT_TRUE(log.records().empty());
        } else {
            EXPECT_TRUE(logged(log, c.message, kORXError, c.params));
            // Both messages used in the table carry five parameters, and this pins the exact
            // count.
            EXPECT_EQ(log.lastMessage(c.message)->params.size(), 5u);
        }
    }
}

TEST(WriterParams, RecordingRules)
{
    // No log is passed, since nothing in this test is expected to produce a message.
    CommonWriterParams params("Geodatabase", "roads", nullptr);
    EXPECT_FALSE(params.hasWriterKeywords());
    EXPECT_FALSE(params.recordWriterKeyword("geodb_type", "geodb_point"));
    EXPECT_FALSE(params.recordWriterKeyword("orx_feature_operation", ""));  // empty: default stays
    // Neither a foreign keyword nor an empty value counts as a writer keyword, so the object still
    // reports none.
    EXPECT_FALSE(params.hasWriterKeywords());
    // Asking whether a name is a writer keyword needs no earlier recording, and it ignores case
    // too.
    EXPECT_TRUE(params.isWriterKeyword("ORX_MATCH_ID_ATTRIBUTE"));
    EXPECT_TRUE(params.recordWriterKeyword("orx_table_handling", "DROP_CREATE"));
    EXPECT_FALSE(params.recordWriterKeyword("ORX_TABLE_HANDLING", "USE_EXISTING"));  // first value stays
    WriterModeRecord record;
    ASSERT_EQ(params.validateWriterParams(record), 0u);
    // The second value came under an upper-case name and returned false; had it been stored,
    // kTableUseExisting would appear here.
    EXPECT_EQ(record.tableHandling, kTableDropCreate);
}

// Counts the features written to the log, which is how the tests see that a skipped feature was
// dumped.
std::size_t dumps(const HostLogFile& log)
{
    std::size_t n = 0;
    for (const LogRecord& r : log.records())
        n += r.kind == LogRecord::kFeature ? 1 : 0;
    return n;
}

// The operation is compared only for features that are not skipped in rows with status 0; in other
// rows its value has no effect. The warnings are message numbers that must all be in the log.
struct FeatureCase {
    const char* name;
    uint32_t typeOperation;
    uint32_t selection;
    const char* clause;  // where-builder template, escaped form
    Pairs attributes;
    uint32_t status;
    uint32_t operation;
    uint8_t skip;
    std::vector<uint32_t> warnings;
};

TEST(FeatureWriteMode, OperationAndWhereClauseOfEachFeature)
{
    // With ID 5 this template evaluates to "ID = 5", and the wider one below to "ID = 5 AND B =
    // 1", which contains the first. The rows about equal, contained and different clauses rest on
    // that.
    const char* builder = "ID%20=%20@Value(ID)";
    const char* wider = "ID%20=%20@Value(ID)%20AND%20B%20=%201";
    // A type of kOperationMultiple takes the operation from orx_db_operation, or Insert when it is
    // absent; any other type accepts only its own operation there. With match columns, an
    // orx_where that has a body conflicts and skips the feature, except for Insert. With the
    // builder it is compared with the evaluated clause: "WHERE ID = 5  " is equal once the leading
    // word and trailing blanks are gone, "ID = 5" inside the wider clause only warns, and "ID = 6"
    // gives three warnings and a skip.
    const std::vector<FeatureCase> cases = {
        {"multiple, none named", kOperationMultiple, kSelectMatchColumns, "", {}, 0, kOperationInsert, 0, {}},
        {"multiple, delete",
         kOperationMultiple,
         kSelectMatchColumns,
         "",
         {{"orx_db_operation", "delete"}},
         0,
         kOperationDelete,
         0,
         {}},
        {"multiple named",
         kOperationMultiple,
         kSelectMatchColumns,
         "",
         {{"orx_db_operation", "Multiple"}},
         0,
         kOperationInsert,
         1,
         {929506}},
        {"unknown word",
         kOperationUpdate,
         kSelectMatchColumns,
         "",
         {{"orx_db_operation", "Upsert"}},
         0,
         kOperationInsert,
         1,
         {929506}},
        {"other fixed operation",
         kOperationUpdate,
         kSelectMatchColumns,
         "",
         {{"orx_db_operation", "Delete"}},
         0,
         kOperationInsert,
         1,
         {929509}},
        {"same fixed operation",
         kOperationUpdate,
         kSelectMatchColumns,
         "",
         {{"orx_db_operation", "UPDATE"}},
         0,
         kOperationUpdate,
         0,
         {}},
        {"columns and own where",
         kOperationUpdate,
         kSelectMatchColumns,
         "",
         {{"orx_where", "ID = 1"}},
         0,
         kOperationUpdate,
         1,
         {929511}},
        {"insert ignores own where",
         kOperationInsert,
         kSelectMatchColumns,
         "",
         {{"orx_where", "ID = 1"}},
         0,
         kOperationInsert,
         0,
         {}},
        {"blank own where is absent",
         kOperationUpdate,
         kSelectMatchColumns,
         "",
         {{"orx_where", " where  "}},
         0,
         kOperationUpdate,
         0,
         {}},
        {"builder, no own where",
         kOperationDelete,
         kSelectBuilder,
         builder,
         {{"ID", "5"}},
         0,
         kOperationDelete,
         0,
         {}},
        {"builder, equal",
         kOperationDelete,
         kSelectBuilder,
         builder,
         {{"ID", "5"}, {"orx_where", "WHERE ID = 5  "}},
         0,
         kOperationDelete,
         0,
         {}},
        {"builder, inside",
         kOperationUpdate,
         kSelectBuilder,
         wider,
         {{"ID", "5"}, {"orx_where", "ID = 5"}},
         0,
         kOperationUpdate,
         0,
         {929512}},
        {"builder, elsewhere",
         kOperationUpdate,
         kSelectBuilder,
         builder,
         {{"ID", "5"}, {"orx_where", "ID = 6"}},
         0,
         kOperationUpdate,
         1,
         {929501, 929507, 929511}},
        {"builder, evaluation fails",
         kOperationUpdate,
         kSelectBuilder,
         "ID%20=%20@Value(ID",
         {{"ID", "5"}, {"orx_where", "ID = 5"}},
         1,
         kOperationUpdate,
         0,
         {}},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostLogFile log;
        HostFeature feature;
        feature.setFeatureType("roads");
        for (const auto& [name, value] : c.attributes)
            feature.setAttribute(name.c_str(), value.c_str());
        FeatureOperationResult result;
        // 7 is neither of the expected values, so a call that returns 0 without setting the flag
        // fails the check.
        uint8_t skip = 7;
        EXPECT_EQ(resolveFeatureWriteMode(c.typeOperation, c.selection, c.clause, feature,
                                          kGeodatabaseWriterContext, &log, result, skip),
                  c.status);
        if (c.status == 0) {
            EXPECT_EQ(skip, c.skip);
            if (!c.skip) {
                EXPECT_EQ(result.featureOperation, c.operation);
            }
        } else {
            EXPECT_TRUE(loggedNumber(log, 929508, kORXError));
        }
        for (uint32_t w : c.warnings)
            EXPECT_TRUE(loggedNumber(log, w, kORXWarning)) << w;
        // The row whose evaluation fails has skip 0, so this also demands that an error dumps no
        // feature.
        EXPECT_EQ(dumps(log), c.skip ? 1u : 0u);
    }
}

TEST(FeatureWriteMode, MessageParameters)
{
    HostLogFile log;
    HostFeature feature;
    feature.setAttribute("orx_db_operation", "Delete");
    uint32_t op = kOperationInsert;
    // A conflict between feature and type is not a failure: the call returns 0 and reports it as a
    // warning only.
    EXPECT_EQ(resolveFeatureOperation(kOperationUpdate, feature, kGeodatabaseWriterContext, &log, op), 0u);
    EXPECT_TRUE(logged(log, 929509, kORXWarning, {"Geodatabase Writer", "Delete", "Update"}));
    EXPECT_EQ(log.lastMessage(929509)->params.size(), 3u);

    // Setting the attribute again replaces "Delete". A word that is no operation gets a message
    // naming the attribute and its value, whereas the conflict above names the two operations.
    feature.setAttribute("orx_db_operation", "Merge");
    EXPECT_EQ(resolveFeatureOperation(kOperationInsert, feature, kGeodatabaseWriterContext, &log, op), 0u);
    EXPECT_TRUE(logged(log, 929506, kORXWarning, {"Geodatabase Writer", "orx_db_operation", "Merge"}));

    // A new log and feature keep the earlier orx_db_operation value and its messages out of this
    // part.
    HostLogFile builderLog;
    HostFeature other;
    other.setAttribute("ID", "5");
    other.setAttribute("orx_where", "ID = 6");
    FeatureOperationResult result;
    // The where-clause step is called on its own here, so the operation it works for has to be
    // placed in the result beforehand.
    result.featureOperation = kOperationUpdate;
    uint8_t skip = 0;
    ASSERT_EQ(resolveFeatureWhereClause(kSelectBuilder, "ID%20=%20@Value(ID)", other,
                                        kGeodatabaseWriterContext, &builderLog, result, skip),
              0u);
    // The feature's own clause is shown in 929501 and 929511, the clause evaluated from the
    // template in 929507.
    EXPECT_TRUE(logged(builderLog, 929501, kORXWarning, {"Geodatabase Writer", "ID = 6"}));
    EXPECT_TRUE(logged(builderLog, 929507, kORXWarning, {"Geodatabase Writer", "ID = 5"}));
    EXPECT_TRUE(logged(builderLog, 929511, kORXWarning, {"Geodatabase Writer", "ID = 6"}));
}

struct EvaluationCase {
    const char* name;
    const char* clause;  // escaped form
    Pairs attributes;
    uint32_t status;
    std::u16string result;
};

TEST(WhereBuilder, FeatureValuesBecomeLiterals)
{
    // What a value may be depends on the quotes around it. Inside single quotes each single quote
    // is doubled, so O'Brien becomes 'O''Brien'; inside double quotes the double quote is doubled.
    // Outside quotes only a number with a decimal point is accepted, so "1 OR 1=1", "1,5" and a
    // missing value all fail. A doubled quote in the template does not end the literal, which is
    // why the value after it''s is still treated as quoted text.
    const std::vector<EvaluationCase> cases = {
        {"number", "ID%20=%20@Value(ID)", {{"ID", "42"}}, 0, u"ID = 42"},
        {"negative real", "Z%20>%20@Value(Z)", {{"Z", "-1.5e3"}}, 0, u"Z > -1.5e3"},
        {"quoted text", "NAME%20=%20'@Value(NAME)'", {{"NAME", "O'Brien"}}, 0, u"NAME = 'O''Brien'"},
        {"injection stays one literal",
         "NAME%20=%20'@Value(NAME)'",
         {{"NAME", "x' OR '1'='1"}},
         0,
         u"NAME = 'x'' OR ''1''=''1'"},
        {"identifier", "\"@Value(FIELD)\"%20=%201", {{"FIELD", "A\"B"}}, 0, u"\"A\"\"B\" = 1"},
        {"escaped quote before the value",
         "N%20=%20'it''s%20@Value(N)'",
         {{"N", "x'y"}},
         0,
         u"N = 'it''s x''y'"},
        {"leading where dropped", "%20WHERE%20ID%20=%20@Value(ID)%20", {{"ID", "1"}}, 0, u"ID = 1 "},
        {"text outside quotes", "ID%20=%20@Value(ID)", {{"ID", "1 OR 1=1"}}, 1, u""},
        {"missing value outside quotes", "ID%20=%20@Value(ID)", {}, 1, u""},
        {"decimal comma is no number", "ID%20=%20@Value(ID)", {{"ID", "1,5"}}, 1, u""},
        {"unknown function", "ID%20=%20@Nothing(ID)", {{"ID", "1"}}, 1, u""},
        {"feature type quoted", "T%20=%20'@FeatureType()'", {}, 0, u"T = 'ro''ads'"},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostLogFile log;
        HostFeature feature;
        // The quote in the type name shows that the result of @FeatureType is escaped in the same
        // way as that of @Value.
        feature.setFeatureType("ro'ads");
        for (const auto& [name, value] : c.attributes)
            feature.setAttribute(name.c_str(), value.c_str());
        wyn::ex::UString result;
        // Starts as true so that the check for false proves the call wrote it.
        bool empty = true;
        // The template is decoded before evaluation, and the error message must show this decoded
        // text, not the escaped form in the table.
        const wyn::ex::UString clause = wyn::ex::UString::lossyFrom(c.clause, wyn::ex::Encoding::Escaped);
        EXPECT_EQ(evaluateWhereClause(clause, feature, kGeodatabaseWriterContext, &log, result, false, empty),
                  c.status);
        if (c.status == 0) {
            EXPECT_EQ(result.utf16(), c.result);
            EXPECT_FALSE(empty);
        } else {
            EXPECT_TRUE(logged(log, 929508, kORXError, {"Geodatabase Writer", clause.toUtf8()}));
        }
    }
}

TEST(WhereBuilder, EmptyClausesAndTheirReport)
{
    HostLogFile log;
    HostFeature feature;
    // The old text must be gone even though the first call below fails.
    wyn::ex::UString result("stale");
    bool empty = false;
    // A clause with no text at all fails without logging, even though the call passes true here as
    // the next one does.
    EXPECT_EQ(evaluateWhereClause(wyn::ex::UString(), feature, kGeodatabaseWriterContext, &log, result, true,
                                  empty),
              1u);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(log.records().empty());

    // A clause made of the bare word where is different: it returns 0, sets the empty flag, warns
    // with the text as given and dumps the feature.
    EXPECT_EQ(evaluateWhereClause(wyn::ex::UString(" where "), feature, kGeodatabaseWriterContext, &log,
                                  result, true, empty),
              0u);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(logged(log, 929510, kORXWarning, {"Geodatabase Writer", " where "}));
    EXPECT_EQ(dumps(log), 1u);

    WhereEvaluation as;
    as.targetEncoding = wyn::ex::Encoding::Utf16LE;
    // The expected bytes E9 00 hold when the system encoding maps this byte to U+00E9, as
    // Windows-1252 does.
    feature.setAttribute("N", "\xe9");  // system encoding
    ASSERT_EQ(evaluateWhereClauseAs("N%20=%20'@Value(N)'", feature, kGeodatabaseWriterContext, &log, as), 0u);
    // The length is given explicitly because the text contains zero bytes: seven UTF-16 units of
    // two bytes make 14.
    EXPECT_EQ(as.result, std::string("N\0 \0=\0 \0'\0\xe9\0'\0", 14));
}

struct StripCase {
    const char* text;
    const char* stripped;
};

TEST(WhereBuilder, LeadingWhereIsAWholeWord)
{
    // The word ends at white space, at a parenthesis, which is kept, or at the end of the text. A
    // letter or an underscore continues it, so whereabouts and where_id are column names and stay
    // whole. White space before and after a removed word goes with it.
    const std::vector<StripCase> cases = {
        {"WHERE ID = 1", "ID = 1"},
        {" \twhere\n ID = 1", "ID = 1"},
        {"where(ID = 1)", "(ID = 1)"},
        {"Where", ""},
        {"whereabouts = 1", "whereabouts = 1"},
        {"where_id = 1", "where_id = 1"},
        {"ID = 1", "ID = 1"},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // The byte version and the UString version must agree on every row.
        EXPECT_EQ(stripLeadingWhere(text), c.stripped);
        EXPECT_EQ(whereClauseBody(wyn::ex::UString(c.text)).toUtf8(), c.stripped);
    }
    // Blanks here include tab, carriage return, line feed and form feed.
    std::string trailing = "A = 1 \t\r\n\f";
    EXPECT_EQ(stripTrailingBlanks(trailing), "A = 1");
    // The body keeps its trailing blanks.
    EXPECT_EQ(whereClauseBody(wyn::ex::UString("  where A = 1  ")).toUtf8(), "A = 1  ");
}

}  // namespace
