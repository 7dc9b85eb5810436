/*
 * Runs the reader's two sources of settings, mapping-file directives and open parameters, from
 * small lists of text and checks the resulting settings, options, status and log. DirectiveRun
 * loads its lines into a host mapping file and calls fetchReaderDirectives; ParameterRun fills a
 * string array and calls parseReaderParameters. Both do all their work in the constructor, so a
 * test only builds one and then looks at its members. Tables of cases cover single values, and the
 * separate tests cover directives that influence one another.
 */
#include "core/readerdirectives.h"

#include "core/readersettings.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::HostMappingFile;
using orxhost::HostSession;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// Put directly before each line, so "_LOG_OID yes" is loaded as "GEODB_IN_LOG_OID yes".
constexpr const char* kKeyword = "GEODB_IN";

// One run of the mapping-file directives over the given lines (each
// written without the keyword: "_LOG_OID yes").
struct DirectiveRun {
    // The source structure only points at the log, mapping and session members, so it has to be
    // filled before the fetch and must not outlive the run. The status is stored rather than
    // checked, because many cases expect a refusal.
    explicit DirectiveRun(std::vector<std::string> lines, GeodbFormatType formatType = kFormatFile)
        : settings(&log)
    {
        std::string text;
        for (const std::string& line : lines)
            text += kKeyword + line + "\n";
        EXPECT_TRUE(mapping.loadText(text)) << mapping.lastError();
        source.log = &log;
        source.mapping = &mapping;
        source.keyword = kKeyword;
        source.formatTypeName = "GEODATABASE_FILE";
        source.displayName = wyn::ex::UString("Esri Geodatabase");
        source.session = &session;
        settings.formatType = formatType;
        status = fetchReaderDirectives(source, options, settings);
    }
    // A search feature read by the run is handed back through the session. This happens in the
    // destructor body, where the session member is still alive; once the members are being
    // destroyed it would be too late.
    ~DirectiveRun() { options.search.clearSpatialConstraint(&session); }

    // The log is declared before the settings because they are constructed with its address.
    // Members are destroyed in reverse order, so the log also outlives them.
    HostLogFile log;
    HostMappingFile mapping;
    HostSession session;
    GeodbReaderSettings settings;
    ReaderOptions options;
    ReaderDirectiveSource source;
    uint32_t status = 0;
};

using Field = std::function<int64_t(const DirectiveRun&)>;

// One directive line and the value it must produce. The field is a function and not a stored
// value, because the run it reads from does not exist until the loop builds it.
struct FlagCase {
    const char* line;  // empty: the directive is absent
    Field field;
    int64_t expected;
    uint32_t note = 0;  // informational message the setting brings, 0 none
};

// Wraps a pointer to a bool member in a function that takes the run later. The cast to a 64-bit
// integer lets flags, codes and counts share one expected column.
Field settingsFlag(bool GeodbReaderSettings::*member)
{
    return [member](const DirectiveRun& r) { return static_cast<int64_t>(r.settings.*member); };
}

// The counterpart for members that hold a code, which need another pointer type than the flags.
Field settingsValue(uint32_t GeodbReaderSettings::*member)
{
    return [member](const DirectiveRun& r) { return static_cast<int64_t>(r.settings.*member); };
}

TEST(ReaderDirectives, EveryFlagWithItsDefaultAndYesNoRule)
{
    const Field rich = settingsFlag(&GeodbReaderSettings::useRichGeometry);
    const Field split = settingsFlag(&GeodbReaderSettings::splitAtArcs);
    const Field spatialOnly = settingsFlag(&GeodbReaderSettings::translateSpatialDataOnly);
    const Field subtypes = settingsFlag(&GeodbReaderSettings::resolveSubtypeNames);
    const Field domains = settingsFlag(&GeodbReaderSettings::resolveDomains);
    const Field differences = settingsFlag(&GeodbReaderSettings::readVersionDifferences);
    const Field network = settingsFlag(&GeodbReaderSettings::ignoreNetworkInfo);
    const Field relationships = settingsFlag(&GeodbReaderSettings::ignoreRelationshipInfo);
    const Field edges = settingsFlag(&GeodbReaderSettings::splitComplexEdges);
    const Field logOid = settingsFlag(&GeodbReaderSettings::logOid);
    const Field simple = settingsFlag(&GeodbReaderSettings::checkSimpleGeometry);
    const Field merge = settingsFlag(&GeodbReaderSettings::mergeFeatureLinkedAnnos);
    const Field multiPart = settingsFlag(&GeodbReaderSettings::splitMultiPartAnnos);
    const Field complexAnnos = settingsFlag(&GeodbReaderSettings::splitComplexAnnos);
    const Field threePoint = settingsFlag(&GeodbReaderSettings::readThreePointArcs);
    const Field textures = settingsFlag(&GeodbReaderSettings::cacheMultipatchTextures);
    const Field braces = settingsValue(&GeodbReaderSettings::guidBraces);
    const Field nodata = settingsValue(&GeodbReaderSettings::nodataHandling);
    const Field alias = settingsValue(&GeodbReaderSettings::aliasMode);
    // The read mode and the core attribute count end up in the options and not in the settings, so
    // the two helpers above cannot reach them.
    const Field readMode = [](const DirectiveRun& r) { return int64_t(r.options.readMode); };
    const Field core = [](const DirectiveRun& r) { return int64_t(r.options.coreAttributeCount); };

    // A run gets at most one directive, so a wrong value cannot be blamed on another line.
    // Accepted spellings differ between directives: "true" turns splitting at arcs on but leaves
    // rich geometry off. Unrecognised words differ too: "maybe" leaves subtype names resolved,
    // while "off" does switch the texture cache off.
    const std::vector<FlagCase> cases = {
        // The mapping file's own yes/no rule: exact spellings only.
        {"", rich, 0, 901798},
        {"_USE_RICH_GEOMETRY YES", rich, 1, 901788},
        {"_USE_RICH_GEOMETRY true", rich, 0, 901798},
        {"", split, 0, 901761},
        {"_SPLIT_AT_ARCS true", split, 1, 901760},
        {"_SPLIT_AT_ARCS no", split, 0, 901761},
        {"", edges, 0},
        {"_SPLIT_COMPLEX_EDGES y", edges, 1, 901789},
        {"_SPLIT_COMPLEX_EDGES TRUE", edges, 0},
        // Text values: y or t first, in either case.
        {"", spatialOnly, 0},
        {"_TRANSLATE_SPATIAL_DATA_ONLY True", spatialOnly, 1},
        {"_TRANSLATE_SPATIAL_DATA_ONLY 1", spatialOnly, 0},
        {"", domains, 0},
        {"_RESOLVE_DOMAINS t", domains, 1},
        {"", differences, 0},
        {"_READ_VERSION_DIFFERENCES yes", differences, 1},
        {"", network, 0},
        {"_IGNORE_NETWORK_INFO Yes", network, 1, 901758},
        {"", relationships, 1, 402415},
        {"_IGNORE_RELATIONSHIP_INFO NO", relationships, 0},
        {"", logOid, 0},
        {"_LOG_OID y", logOid, 1},
        {"", simple, 0},
        {"_CHECK_SIMPLE_GEOM yes", simple, 1},
        {"", merge, 0},
        {"_MERGE_FEAT_LINKED_ANNOS yes", merge, 1},
        {"", multiPart, 0},
        {"_SPLIT_MULTI_PART_ANNOS yes", multiPart, 1, 402405},
        {"", complexAnnos, 0},
        {"_SPLIT_COMPLEX_ANNOS yes", complexAnnos, 1, 402428},
        {"", threePoint, 0},
        {"_READ_THREE_POINT_ARCS yes", threePoint, 1},
        // Defaults of 1 change only through a present value.
        {"", subtypes, 1},
        {"_RESOLVE_SUBTYPE_NAMES false", subtypes, 0},
        {"_RESOLVE_SUBTYPE_NAMES maybe", subtypes, 1},
        {"", textures, 1},
        {"_CACHE_MULTIPATCH_TEXTURES yes", textures, 1},
        {"_CACHE_MULTIPATCH_TEXTURES off", textures, 0, 402434},
        // Three-way and word values.
        {"", braces, kGuidBracesNotSet},
        {"_STRIP_GUID_GLOBALID_BRACES YES", braces, kGuidStripBraces},
        {"_STRIP_GUID_GLOBALID_BRACES NO", braces, kGuidKeepBraces},
        {"", nodata, kNodataNone},
        {"_NODATA_HANDLING_FOR_MANAGED_RASTERS single alpha band", nodata, kNodataSingleAlphaBand},
        {"", alias, kAliasNone},
        {"_ALIAS_MODE schema", alias, kAliasSchema},
        {"_ALIAS_MODE On_Data_Features", alias, kAliasOnDataFeatures},
        {"", readMode, kReadFeatures},
        {"_FEATURE_READ_MODE metadata", readMode, kReadMetadata, 901795},
        {"_FEATURE_READ_MODE Features", readMode, kReadFeatures},
        {"", core, 0},
        {"_NUM_CORE_ATTRIBUTES 12", core, 12},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(*c.line ? c.line : "(absent)");
        // An absent directive needs an empty list. A list holding one empty string would instead
        // write a line with the bare keyword into the mapping file.
        DirectiveRun run(*c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(c.field(run), c.expected);
        // A note of 0 only skips this check; it does not assert that the setting logged nothing.
        if (c.note) {
            EXPECT_TRUE(loggedNumber(run.log, c.note, kORXInform));
        }
        // Nothing above an informational message may appear, whatever the note. Even an empty
        // mapping file logs one, since the rich geometry setting reports its default with 901798.
        EXPECT_EQ(run.log.worstSeverity(), kORXInform) << orxhost::test::describe(run.log);
    }
}

// Status and message are separate columns because they do not follow from each other: a refusal
// may return 1 or the message number, and some errors are logged while the run still succeeds.
struct BadValueCase {
    const char* line;
    uint32_t status;  // 0: not fatal
    uint32_t message;
    std::vector<std::string> params;
};

// The same message 901782 can be fatal or not. An unknown mosaic method or operator returns it as
// the status, while an unknown mosaic order or nodata handling logs it and returns 0. Its
// parameters are the value as written, the directive's name without the leading underscore, and
// the accepted names or range. The attribute counts -100 and 2147483647 lie on either side of 0 to
// 65536. A list of raster ids is refused whole, and the message repeats the full text and not just
// the faulty entry.
TEST(ReaderDirectives, BadValuesAreNamedInTheirMessages)
{
    // The valid names come in the table's slot order.
    const std::vector<BadValueCase> cases = {
        {"_USE_UPPER_CASE_NAMES yes", 1, 402361, {"Esri Geodatabase"}},
        {"_FEATURE_READ_MODE rows", 901796, 901796, {"rows"}},
        {"_ALIAS_MODE aliases", 901797, 901797, {"Esri Geodatabase", "aliases"}},
        {"_MOSAIC_METHOD Nearest",
         901782,
         901782,
         {"Nearest", "MOSAIC_METHOD",
          "None, Closest to Center, By Attribute, North-west, Seamline, Lock Raster"}},
        {"_MOSAIC_OPERATOR Median",
         901782,
         901782,
         {"Median", "MOSAIC_OPERATOR", "Mean, Sum, Last, Blend, Min, First, Max"}},
        {"_MOSAIC_LOCK_RASTER_ID 1,-2", 901786, 901786, {"1,-2"}},
        {"_MOSAIC_LOCK_RASTER_ID 1,,2", 901786, 901786, {"1,,2"}},
        {"_MOSAIC_ORDER Upwards", 0, 901782, {"Upwards", "MOSAIC_ORDER", "Ascending, Descending"}},
        {"_NODATA_HANDLING_FOR_MANAGED_RASTERS Alpha",
         0,
         901782,
         {"Alpha", "NODATA_HANDLING_FOR_MANAGED_RASTERS", "None, Single Alpha Band"}},
        {"_NUM_CORE_ATTRIBUTES -100", 901782, 901782, {"-100", "NUM_CORE_ATTRIBUTES", "0 to 65536"}},
        {"_NUM_CORE_ATTRIBUTES 2147483647",
         901782,
         901782,
         {"2147483647", "NUM_CORE_ATTRIBUTES", "0 to 65536"}},
    };
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        DirectiveRun run({c.line});
        EXPECT_EQ(run.status, c.status);
        // The severity is an error even for the cases whose status is 0.
        EXPECT_TRUE(logged(run.log, c.message, kORXError, c.params));
    }
}

// The rich geometry setting logs a note whether or not its directive is present, so a count of
// zero for 901798 shows that the fetch ended before reaching it. The unchanged log flag alone
// would prove less, as 0 is also its default.
TEST(ReaderDirectives, ARefusedDirectiveStopsBeforeTheRest)
{
    DirectiveRun run({"_USE_UPPER_CASE_NAMES Y", "_LOG_OID yes"});
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.settings.logOid, 0u);
    EXPECT_EQ(run.log.count(901798), 0u);  // nothing after the refusal was read
}

// An absent _SPLIT_AT_ARCS still logs 901761 for its default. Finding neither 901760 nor 901761
// therefore shows that the directive was passed over altogether, and not read and then overruled.
TEST(ReaderDirectives, RichGeometryLeavesSplitAtArcsUnread)
{
    DirectiveRun run({"_USE_RICH_GEOMETRY yes", "_SPLIT_AT_ARCS yes"});
    EXPECT_EQ(run.settings.splitAtArcs, 0u);
    EXPECT_TRUE(logged(run.log, 901788, kORXInform, {kKeyword}));
    EXPECT_EQ(run.log.count(901760) + run.log.count(901761), 0u);
}

TEST(ReaderDirectives, MosaicRuleIsCopiedWhole)
{
    // Names match without regard to case. The base value "1.5-3" has an exponent without its
    // letter and must be read as 1.5e-3, not cut off at 1.5.
    DirectiveRun run({"_MOSAIC_METHOD by attribute", "_MOSAIC_ORDER_FIELD ACQ_DATE",
                      "_MOSAIC_ORDER_BASE_VALUE 1.5-3", "_MOSAIC_LOCK_RASTER_ID 4,17",
                      "_MOSAIC_ORDER descending", "_MOSAIC_OPERATOR max"});
    ASSERT_EQ(run.status, 0u);
    const MosaicMethodSettings& m = run.settings.mosaicSettings;
    // The stored codes are not positions in the list of names that the error message shows. By
    // Attribute is third there and Max seventh, yet both are stored as 4.
    EXPECT_EQ(m.mosaicMethod, 4u);
    EXPECT_EQ(m.orderField, "ACQ_DATE");
    EXPECT_DOUBLE_EQ(m.orderBaseValue, 1.5e-3);
    EXPECT_EQ(m.lockRasterIds, "4,17");
    EXPECT_EQ(m.ascending, 0);
    EXPECT_EQ(m.mosaicOperator, 4u);

    // An unreadable base value is ignored; an unknown order keeps ascending.
    DirectiveRun lenient({"_MOSAIC_ORDER_BASE_VALUE soon", "_MOSAIC_ORDER sideways"});
    EXPECT_EQ(lenient.status, 0u);
    // Comparing the whole structure with a default one shows that the two bad values also left the
    // other members alone.
    EXPECT_EQ(lenient.settings.mosaicSettings, MosaicMethodSettings{});
}

TEST(ReaderDirectives, WhereClauseFromTheListOrTheEscapedForm)
{
    // Words: "NAME  =  'x y'" -- the outer quotes of the joined words go.
    DirectiveRun list({R"(_WHERE """NAME" = "'x y'""")"});
    EXPECT_EQ(list.options.whereClause.stdString(), "NAME = 'x y'");
    EXPECT_TRUE(logged(list.log, 402424, kORXInform, {"NAME = 'x y'"}));

    // The escaped directive wins when both are present, so the plain _WHERE line must leave no
    // trace. Both escape forms have to work in one text: %E9 gives the character from two
    // hexadecimal digits, and %u00E9 gives the same one from four.
    DirectiveRun escaped({"_WHERE_WWJD NAME%20=%20'%E9t%u00E9'", "_WHERE ignored = 1"});
    EXPECT_EQ(escaped.options.whereClause.ustring(), wyn::ex::UString(u"NAME = '\u00e9t\u00e9'"));
    // The message repeats the clause in its escaped form, while the option holds the decoded one.
    EXPECT_TRUE(logged(escaped.log, 402424, kORXInform, {"NAME%20=%20'%E9t%u00E9'"}));

    // With neither directive the clause stays empty and the message is left out, rather than
    // logged with an empty text.
    DirectiveRun none({});
    EXPECT_TRUE(none.options.whereClause.stdString().empty());
    EXPECT_EQ(none.log.count(402424), 0u);
}

TEST(ReaderDirectives, SqlSeriesEndAtTheFirstMissingNumber)
{
    // Numbering starts at 0 and may not have gaps. The first series has 0 and 2, so the search for
    // 1 ends it and "select 3" is not taken; the second has 0 and 1 and yields both statements.
    DirectiveRun run(
        {"_BEGIN_SQL{0} select 1", "_BEGIN_SQL{2} select 3", "_END_SQL{0} select 4", "_END_SQL{1} select 5"});
    ASSERT_EQ(run.settings.beginSqlStatements.count(), 1u);
    EXPECT_EQ(run.settings.beginSqlStatements[0].str(), "select 1");
    ASSERT_EQ(run.settings.endSqlStatements.count(), 2u);
    EXPECT_EQ(run.settings.endSqlStatements[1].str(), "select 5");
}

TEST(ReaderDirectives, ComparisonTextsAreStoredAsWritten)
{
    // The timestamp is not turned into a date at this stage, and the blank inside "Q1 2020" and
    // the mixed case of "SDE.Edits" are kept.
    DirectiveRun run({"_COMPARE_HISTORICAL_VERSION_NAME Q1 2020",
                      "_COMPARE_HISTORICAL_VERSION_TIMESTAMP 20200101",
                      "_COMPARE_TRANSACTIONAL_VERSION SDE.Edits"});
    EXPECT_EQ(run.settings.compareHistoricalVersionName.str(), "Q1 2020");
    EXPECT_EQ(run.settings.compareHistoricalVersionTimestamp.str(), "20200101");
    EXPECT_EQ(run.settings.compareTransactionalVersion.str(), "SDE.Edits");
}

// Method and order are compared for failing cases as well, where they show how far the fetch got
// before it gave up.
struct SearchCase {
    std::vector<std::string> lines;
    uint32_t status;
    uint32_t method;
    uint32_t order;
    uint32_t error = 0;
};

TEST(ReaderDirectives, SpatialSearchSettings)
{
    // The expected method reveals the order of the steps. An envelope together with a feature is
    // refused before a method is set, so it stays none, as it does for a feature with three
    // numbers. With a usable envelope a misspelt method or order leaves intersects in place. The
    // user-defined method is stored first and only then fails with 901716 for want of a relation.
    const std::vector<SearchCase> cases = {
        {{}, 0, kRelationNone, kOrderSpatialFirst},
        {{"_SEARCH_METHOD GEODB_WITHIN"}, 0, kRelationNone, kOrderSpatialFirst},  // no search: not read
        {{"_SEARCH_ENVELOPE 0 0 10 10"}, 0, kRelationIntersects, kOrderSpatialFirst},
        {{"_SEARCH_ENVELOPE 0 0 10 10", "_SEARCH_METHOD geodb_within", "_SEARCH_ORDER attribute_first"},
         0,
         kRelationWithin,
         kOrderAttributeFirst},
        {{"_SEARCH_FEATURE 5 5", "_SEARCH_METHOD GEODB_CONTAINS"}, 0, kRelationContains, kOrderSpatialFirst},
        {{"_SEARCH_ENVELOPE 0 0 10 10", "_SEARCH_METHOD GEODB_INTERSECT"},
         1,
         kRelationIntersects,
         kOrderSpatialFirst,
         901712},
        {{"_SEARCH_ENVELOPE 0 0 10 10", "_SEARCH_ORDER ATTRIBUTES"},
         1,
         kRelationIntersects,
         kOrderSpatialFirst,
         901717},
        {{"_SEARCH_ENVELOPE 0 0 10 10", "_SEARCH_FEATURE 5 5"}, 1, kRelationNone, kOrderSpatialFirst, 901708},
        {{"_SEARCH_ENVELOPE 0 0 1 1", "_SEARCH_METHOD GEODB_USER_DEFINED"},
         1,
         kRelationUserDefined,
         kOrderSpatialFirst,
         901716},
        {{"_SEARCH_FEATURE 1 2 3"}, 1, kRelationNone, kOrderSpatialFirst, 901710},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? std::string("(none)")
                                     : c.lines.front() + (c.lines.size() > 1 ? " ..." : ""));
        DirectiveRun run(c.lines);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.options.search.searchMethod, c.method);
        EXPECT_EQ(run.options.search.searchOrder, c.order);
        // Cases without an expected error may log anything milder, so informational notes do not
        // fail them.
        if (c.error)
            EXPECT_TRUE(loggedNumber(run.log, c.error, kORXError));
        else
            EXPECT_LT(run.log.worstSeverity(), kORXError) << orxhost::test::describe(run.log);
    }
}

TEST(ReaderDirectives, EnvelopeAndUserDefinedRelation)
{
    // The relation is written in small letters to show that it is stored in capitals. The envelope
    // numbers have exact binary forms, which is why plain equality is enough below.
    DirectiveRun run({"_SEARCH_ENVELOPE -1.5 2 3 4.25", "_SEARCH_METHOD GEODB_USER_DEFINED",
                      "_SEARCH_RELATIONSHIP tff*fffft"});
    ASSERT_EQ(run.status, 0u);
    EXPECT_EQ(run.options.search.envelopeGiven, 1u);
    EXPECT_EQ(run.options.search.envelope[0], -1.5);
    EXPECT_EQ(run.options.search.envelope[3], 4.25);
    EXPECT_EQ(run.options.search.searchRelationship.str(), "TFF*FFFFT");

    // Without the user-defined method the relation is not even read.
    DirectiveRun plain({"_SEARCH_ENVELOPE 0 0 1 1", "_SEARCH_RELATIONSHIP TTTTTTTTT"});
    EXPECT_TRUE(plain.options.search.searchRelationship.empty());
}

TEST(ReaderDirectives, ArchiveWhereJoinsTheWhereClause)
{
    // The bare date is rewritten as a literal, with midnight added and no leading zeros, so
    // 2020-01-01 becomes '2020-1-1 0:0:0'. The finished archive clause is kept on its own and also
    // appended to the user's clause with AND.
    DirectiveRun run({"_WHERE OBJECTID > 10", "_ARCHIVE_WHERE GDB_FROM_DATE <= 2020-01-01"}, kFormatFile);
    ASSERT_EQ(run.status, 0u);
    EXPECT_EQ(run.settings.archiveWhereGiven, 1u);
    EXPECT_EQ(run.options.archiveWhereClause.stdString(), "GDB_FROM_DATE <= date '2020-1-1 0:0:0'");
    EXPECT_EQ(run.options.whereClause.stdString(),
              "OBJECTID > 10 AND GDB_FROM_DATE <= date '2020-1-1 0:0:0'");

    // A comparison that lacks its date is refused, and the given flag must stay 0 so that later
    // code does not count on a clause.
    DirectiveRun bad({"_ARCHIVE_WHERE GDB_FROM_DATE <="});
    EXPECT_EQ(bad.status, 1u);
    EXPECT_EQ(bad.settings.archiveWhereGiven, 0u);
    EXPECT_TRUE(loggedNumber(bad.log, 402397, kORXError));
}

// Open parameters.
struct ParameterRun {
    // Names and values alternate in the list. The source gets no mapping file, session or keyword
    // here, so parsing open parameters has to manage without them.
    explicit ParameterRun(std::vector<std::string> params) : settings(&log)
    {
        source.log = &log;
        source.displayName = wyn::ex::UString("Esri Geodatabase");
        ORXObsoleteStringArrayImp list;
        for (const std::string& p : params)
            list.append(std::string_view(p));
        status = parseReaderParameters(source, list, options, settings);
    }
    HostLogFile log;
    GeodbReaderSettings settings;
    ReaderOptions options;
    ReaderDirectiveSource source;
    uint32_t status = 0;
};

TEST(ReaderParameters, NamesAndTheirEffects)
{
    // Asking for all schemas takes precedence: with both set to yes the table names flag stays 0,
    // although the same parameter works when given alone.
    ParameterRun both({"RETRIEVE_ALL_TABLE_NAMES", "yes", "RETRIEVE_ALL_SCHEMAS", "yes"});
    EXPECT_EQ(both.options.retrieveAllSchemas, 1u);
    EXPECT_EQ(both.options.retrieveAllTableNames, 0u);

    ParameterRun names({"RETRIEVE_ALL_TABLE_NAMES", "t"});
    EXPECT_EQ(names.options.retrieveAllTableNames, 1u);

    // Some names carry a leading underscore and others do not, and the spelling has to match
    // exactly. _RESOLVE_DOMAINS is recognised here, whereas RESOLVE_DOMAINS is ignored further
    // down.
    ParameterRun flags({"_SPLIT_AT_ARCS",
                        "yes",
                        "_RESOLVE_SUBTYPE_NAMES",
                        "no",
                        "_RESOLVE_DOMAINS",
                        "yes",
                        "_IGNORE_NETWORK_INFO",
                        "yes",
                        "_IGNORE_RELATIONSHIP_INFO",
                        "no",
                        "TRANSLATE_SPATIAL_DATA_ONLY",
                        "yes",
                        "REMOVE_TABLE_QUALIFIER",
                        "yes",
                        "READ_VERSION_DIFFERENCES",
                        "yes",
                        "ALIAS_MODE",
                        "on_data_features",
                        "_FEATURE_READ_MODE",
                        "metadata",
                        "COMPARE_TRANSACTIONAL_VERSION",
                        "SDE.A",
                        "COMPARE_HISTORICAL_VERSION_NAME",
                        "H",
                        "COMPARE_HISTORICAL_VERSION_TIMESTAMP",
                        "T"});
    ASSERT_EQ(flags.status, 0u);
    const GeodbReaderSettings& s = flags.settings;
    EXPECT_EQ(s.splitAtArcs, 1u);
    EXPECT_EQ(s.resolveSubtypeNames, 0u);
    EXPECT_EQ(s.resolveDomains, 1u);
    EXPECT_EQ(s.ignoreNetworkInfo, 1u);
    EXPECT_EQ(s.ignoreRelationshipInfo, 0u);
    EXPECT_EQ(s.translateSpatialDataOnly, 1u);
    EXPECT_EQ(s.removeTableQualifier, 1u);
    EXPECT_EQ(s.readVersionDifferences, 1u);
    EXPECT_EQ(s.aliasMode, kAliasOnDataFeatures);
    EXPECT_EQ(flags.options.readMode, kReadMetadata);
    EXPECT_EQ(s.compareTransactionalVersion.str(), "SDE.A");
    EXPECT_EQ(s.compareHistoricalVersionName.str(), "H");
    EXPECT_EQ(s.compareHistoricalVersionTimestamp.str(), "T");
    // Open parameters log no notes.
    EXPECT_TRUE(flags.log.records().empty());

    // Names of the mapping file are not open-parameter names.
    ParameterRun mappingNames(
        {"_LOG_OID", "yes", "RESOLVE_DOMAINS", "yes", "_TRANSLATE_SPATIAL_DATA_ONLY", "yes"});
    // Unrecognised names change nothing, so the three flags keep their default of 0.
    EXPECT_EQ(mappingNames.settings.logOid, 0u);
    EXPECT_EQ(mappingNames.settings.resolveDomains, 0u);
    EXPECT_EQ(mappingNames.settings.translateSpatialDataOnly, 0u);
}

TEST(ReaderParameters, EveryIndexIsTakenAsAName)
{
    // The value "ALIAS_MODE" of the first pair is also read as a name.
    ParameterRun run({"COMPARE_TRANSACTIONAL_VERSION", "ALIAS_MODE", "bogus"});
    EXPECT_EQ(run.status, 901797u);
    EXPECT_TRUE(logged(run.log, 901797, kORXError, {"Esri Geodatabase", "bogus"}));

    ParameterRun mode({"_FEATURE_READ_MODE", "all"});
    EXPECT_EQ(mode.status, 901796u);
    EXPECT_TRUE(logged(mode.log, 901796, kORXError, {"all"}));

    // A name in last place has no value after it. It is skipped without an error, and the flag
    // stays 0.
    ParameterRun single({"RETRIEVE_ALL_SCHEMAS"});
    EXPECT_EQ(single.status, 0u);
    EXPECT_EQ(single.options.retrieveAllSchemas, 0u);
}

}  // namespace
