/*
 * Turns a reader's directives, or its open parameters, into ReaderOptions and GeodbReaderSettings.
 * fetchReaderDirectives runs the steps of DirectiveReader in a fixed order and stops at the first
 * non-zero status, while parseReaderParameters walks a flat list of names and values. Directive
 * lookups go through ReaderDirectiveSource, which adds the keyword and format type name to a
 * suffix and copes with a null mapping file. The order of steps matters: archiveWhere() hands on
 * the where clause that whereClause() has filled.
 */
#include "core/readerdirectives.h"

#include "core/geodbmessages.h"
#include "core/archivewhere.h"
#include "core/geodbyesvalue.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbkeywordtables.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/smallstrings.h"
#include "core/stringutilities.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"

#include <initializer_list>
#include <vector>

using wyn::ex::UString;

namespace {

// A text that is not a yes value gives false, so through flag() an unrecognised word turns a
// setting off rather than leaving it alone.
bool yes(const ORXObsoleteStringImp& value)
{
    return gdbStringHoldsYesValue(value.str());
}

bool sameIgnoringCase(const std::string& a, const char* b)
{
    return equalsIgnoreCaseKey(a, b);
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    joinStrings(names, text, ", ", false);
    return text;
}

void logBare(IORXLogFile* log, uint32_t number, int32_t severity)
{
    // The log is optional; without one the message is dropped and the caller carries on.
    if (log)
        log->logMessageNum(number, severity);
}

// The read mode words; the message number of a value that is none of them.
uint32_t readModeFromText(const ReaderDirectiveSource& source, const std::string& value, uint32_t& mode,
                          bool announce)
{
    // Matching is done on an upper-cased copy, so "metadata" selects kReadMetadata. The two
    // version list modes have no word here and cannot be chosen through this function.
    std::string upper;
    upperCaseCopy(upper, value.c_str());
    if (upper == "FEATURES") {
        mode = kReadFeatures;
        return 0;
    }
    if (upper == "METADATA") {
        mode = kReadMetadata;
        if (announce)
            logNumberedMessage(source.log, kORXInform, kReadingMetadata);
        return 0;
    }
    // The mode keeps its earlier value, and the message shows the word as the user wrote it, not
    // the upper-cased copy.
    return logNumberedMessage(source.log, kORXError, kUnknownReadMode, value);
}

// Matches the word without regard to case. An unknown word leaves mode untouched, and the value
// returned by the logging call becomes the status that stops the caller.
uint32_t aliasModeFromText(const ReaderDirectiveSource& source, const std::string& value, uint32_t& mode)
{
    std::string upper;
    upperCaseCopy(upper, value.c_str());
    if (upper == "NONE")
        mode = kAliasNone;
    else if (upper == "SCHEMA")
        mode = kAliasSchema;
    else if (upper == "ON_DATA_FEATURES")
        mode = kAliasOnDataFeatures;
    else
        return logNumberedMessageU(source.log, kORXError, kUnknownAliasMode, source.displayName,
                                   UString::lossyFrom(value, wyn::ex::Encoding::System));
    return 0;
}

// Steps of fetchReaderDirectives; each answers 0 to go on, or the status.
struct DirectiveReader {
    // The three references are borrowed for one fetchReaderDirectives call; the steps write
    // straight into the caller's records, so nothing is rolled back when a later step fails.
    const ReaderDirectiveSource& source;
    ReaderOptions& options;
    GeodbReaderSettings& settings;

    // Sets the flag from a yes/no directive; leaves it when the directive is
    // not given.
    template <class Flag>
    void flag(const char* suffix, Flag& field)
    {
        ORXObsoleteStringImp value;
        if (source.fetch(suffix, value))
            field = yes(value);
    }

    // The directive is given, with a yes value.
    bool givenYes(const char* suffix)
    {
        // Unlike flag(), this cannot tell an absent directive from a no, so callers use it only to
        // switch a setting on.
        ORXObsoleteStringImp value;
        return source.fetch(suffix, value) && yes(value);
    }

    // Refuses upper-case names outright, then chooses between rich geometry and splitting at arcs.
    // The two settings are only ever turned on here; a no leaves the value they had.
    uint32_t geometryFlags()
    {
        if (source.fetchYesNo("_USE_UPPER_CASE_NAMES")) {
            logNumberedMessageU(source.log, kORXError, kUpperCaseNamesRefused, source.displayName);
            return 1;
        }
        if (source.fetchYesNo("_USE_RICH_GEOMETRY")) {
            settings.useRichGeometry = true;
            logNumberedMessage(source.log, kORXInform, kRichGeometryUsed, source.keyword);
        } else {
            logNumberedMessage(source.log, kORXInform, kRichGeometryNotUsed, source.keyword);
            // _SPLIT_AT_ARCS is looked up only when rich geometry is off, so with
            // _USE_RICH_GEOMETRY set it has no effect and no message about arcs is logged.
            if (givenYes("_SPLIT_AT_ARCS")) {
                settings.splitAtArcs = true;
                logNumberedMessage(source.log, kORXInform, kSplittingAtArcs);
            } else {
                logNumberedMessage(source.log, kORXInform, kNotSplittingAtArcs);
            }
        }
        flag("_TRANSLATE_SPATIAL_DATA_ONLY", settings.translateSpatialDataOnly);
        return 0;
    }

    // The encoded directive wins: when _WHERE_WWJD is present, _WHERE is not looked at. With
    // neither present the where clause stays as it was.
    uint32_t whereClause()
    {
        ORXObsoleteStringImp encoded;
        if (source.fetch("_WHERE_WWJD", encoded)) {
            std::string utf8;
            // Decoding gives bytes in the default encoding, which are then converted to the wide
            // text. The log message carries the encoded form, whereas the _WHERE branch logs the
            // joined clause.
            wwjdDecode(utf8, encoded.str(), wyn::ex::Encoding::Default);
            options.whereClause = UString::lossyFrom(utf8, wyn::ex::Encoding::Default);
            logNumberedMessage(source.log, kORXInform, kWhereClauseRead, encoded.str());
            return 0;
        }
        ORXObsoleteStringArrayImp words;
        if (source.fetchList("_WHERE", words)) {
            (void)joinWhereWords(words, options.whereClause);  // cannot fail: the words are texts
            logNumberedMessage(source.log, kORXInform, kWhereClauseRead, options.whereClause.stdString());
        }
        return 0;
    }

    // Settles the spatial filter: an envelope or a search feature, but not both. The method,
    // matrix and order directives are read only when one of the two is given.
    uint32_t spatialSearch()
    {
        ReaderSearchSettings& search = options.search;
        search.envelopeGiven = source.fetchEnvelope(search.envelope);
        // Cleared first because parseSearchFeature sets it to true only on success, and it is not
        // called at all for an absent or empty list.
        search.searchFeatureGiven = false;

        ORXObsoleteStringArrayImp coordinates;
        if (source.fetchList("_SEARCH_FEATURE", coordinates)) {
            // One list entry may hold several numbers: the entries "1 2" and "3 4" become four
            // words, which parseSearchFeature needs as separate coordinates.
            splitIntoWords(coordinates);
            if (coordinates.count() > 0 &&
                parseSearchFeature(source.log, source.session, coordinates, search) != 0)
                return 1;
        }

        if (search.envelopeGiven && search.searchFeatureGiven) {
            logBare(source.log, kEnvelopeAndSearchFeature, kORXError);
            return 1;
        }
        if (!search.envelopeGiven && !search.searchFeatureGiven) {
            // With no constraint the method is reset, so a relation from an earlier run does not
            // linger.
            search.searchMethod = kRelationNone;
            return 0;
        }
        search.searchMethod = kRelationIntersects;
        ORXObsoleteStringImp value;
        // The result is not tested because an absent directive leaves value empty, and the empty
        // word selects kRelationIntersects in parseSearchMethod.
        source.fetch("_SEARCH_METHOD", value);
        if (parseSearchMethod(source.log, value.str(), search) != 0)
            return 1;
        // Emptied before the test, so a matrix stays set only for a user-defined relation, and a
        // missing _SEARCH_RELATIONSHIP is seen as empty by parseSearchRelationship.
        search.searchRelationship = ORXObsoleteStringImp();
        if (search.searchMethod == kRelationUserDefined) {
            // A user-defined relation without its matrix cannot be searched
            // with; it is refused here rather than by the search.
            source.fetch("_SEARCH_RELATIONSHIP", search.searchRelationship);
            if (parseSearchRelationship(source.log, search) != 0)
                return 1;
        }
        search.searchOrder = kOrderSpatialFirst;
        // value still holds the method word at this point; fetch empties it when _SEARCH_ORDER is
        // absent, which then selects spatial first.
        source.fetch("_SEARCH_ORDER", value);
        return parseSearchOrder(source.log, value.str(), search);
    }

    // Reads the flags that decide how rows and their related information are read. No value is
    // refused here, so the step always answers 0.
    uint32_t readingFlags()
    {
        ORXObsoleteStringImp value;
        // Names are resolved by default, and only an explicit no value turns that off. Any other
        // text leaves the setting as it is.
        if (source.fetch("_RESOLVE_SUBTYPE_NAMES", value) && stringHoldsNoValue(value.str()))
            settings.resolveSubtypeNames = false;
        flag("_RESOLVE_DOMAINS", settings.resolveDomains);
        if (givenYes("_READ_VERSION_DIFFERENCES"))
            settings.readVersionDifferences = true;
        // The three compare texts are stored only when given, so an absent directive does not
        // erase an earlier value.
        if (source.fetch("_COMPARE_HISTORICAL_VERSION_NAME", value))
            settings.setCompareHistoricalVersionName(value);
        if (source.fetch("_COMPARE_HISTORICAL_VERSION_TIMESTAMP", value))
            settings.setCompareHistoricalVersionTimestamp(value);
        if (source.fetch("_COMPARE_TRANSACTIONAL_VERSION", value))
            settings.setCompareTransactionalVersion(value);
        flag("_IGNORE_NETWORK_INFO", settings.ignoreNetworkInfo);
        if (settings.ignoreNetworkInfo)
            logBare(source.log, kNetworkInfoIgnored, kORXInform);
        flag("_IGNORE_RELATIONSHIP_INFO", settings.ignoreRelationshipInfo);
        // The setting is tested, not the directive. Since ignoreRelationshipInfo starts as true,
        // the message also appears when the directive is absent.
        if (settings.ignoreRelationshipInfo)
            logBare(source.log, kRelationshipInfoIgnored, kORXInform);
        settings.splitComplexEdges = source.fetchYesNo("_SPLIT_COMPLEX_EDGES");
        if (settings.splitComplexEdges)
            logBare(source.log, kSplittingComplexEdges, kORXInform);
        return 0;
    }

    uint32_t modes()
    {
        ORXObsoleteStringImp value;
        // The status is a message number when the word is unknown; returning it keeps the later
        // steps from running.
        if (source.fetch("_FEATURE_READ_MODE", value))
            if (const uint32_t status = readModeFromText(source, value.str(), options.readMode, true))
                return status;
        if (source.fetch("_ALIAS_MODE", value))
            if (const uint32_t status = aliasModeFromText(source, value.str(), settings.aliasMode))
                return status;
        flag("_LOG_OID", settings.logOid);
        return 0;
    }

    // Parses the archive condition from its words. An absent directive leaves both the archive
    // clause and archiveWhereGiven untouched.
    uint32_t archiveWhere()
    {
        ORXObsoleteStringArrayImp words;
        if (!source.fetchList("_ARCHIVE_WHERE", words))
            return 0;
        // A value that arrives as two identical entries is reduced to one: "A B" and "A B" become
        // "A B". This must come before splitIntoWords, after which the same input would count four
        // words and no longer match.
        if (words.count() == 2 && words[0].str() == words[1].str()) {
            ORXObsoleteStringArrayImp first;
            first.append(words[0].view());
            words = first;
        }
        splitIntoWords(words);
        // Receives options.whereClause as whereClause() left it, so that step has to run earlier.
        if (parseArchiveWhere(source.log, settings, words, options.whereClause, options.archiveWhereClause) !=
            0)
            return 1;
        // Set only after a successful parse, so a refused condition does not mark the clause as
        // given.
        settings.archiveWhereGiven = true;
        return 0;
    }

    // The settings read through flag() can be turned on or off by their directive; the two
    // splitting settings can only be turned on, and each logs a message when it is.
    uint32_t annotationFlags()
    {
        flag("_CHECK_SIMPLE_GEOM", settings.checkSimpleGeometry);
        flag("_MERGE_FEAT_LINKED_ANNOS", settings.mergeFeatureLinkedAnnos);
        if (givenYes("_SPLIT_MULTI_PART_ANNOS")) {
            settings.splitMultiPartAnnos = true;
            logNumberedMessage(source.log, kORXInform, kSplittingMultiPartAnnos);
        }
        if (givenYes("_SPLIT_COMPLEX_ANNOS")) {
            settings.splitComplexAnnos = true;
            logNumberedMessage(source.log, kORXInform, kSplittingComplexAnnos);
        }
        flag("_READ_THREE_POINT_ARCS", settings.readThreePointArcs);
        return 0;
    }

    // Collects numbered directives, "_BEGIN_SQL{0}", "_BEGIN_SQL{1}" and so on, until one is
    // absent. A gap ends the series: with 0, 1 and 3 given, only two statements are taken. They
    // are appended to what the list already holds.
    void sqlSeries(const char* prefix, ORXObsoleteStringArrayImp& statements)
    {
        for (uint32_t n = 0;; ++n) {
            ORXObsoleteStringImp statement;
            if (!source.fetch(std::string(prefix) + std::to_string(n) + "}", statement))
                return;
            statements.append(statement.view());
        }
    }

    // An absent directive keeps the current setting, which starts as true. Only a value that is
    // not a yes turns caching off and is logged.
    uint32_t textures()
    {
        ORXObsoleteStringImp value;
        if (!source.fetch("_CACHE_MULTIPATCH_TEXTURES", value))
            return 0;
        if (yes(value)) {
            settings.cacheMultipatchTextures = true;
        } else {
            settings.cacheMultipatchTextures = false;
            logNumberedMessage(source.log, kORXInform, kTexturesNotCached);
        }
        return 0;
    }

    uint32_t mosaic()
    {
        // The rule is built in a local that starts from the defaults and is stored at the end. An
        // early return therefore leaves the earlier rule whole, and a successful run replaces all
        // of it, including parts whose directives are absent.
        MosaicMethodSettings rule;
        ORXObsoleteStringImp value;
        if (source.fetch("_MOSAIC_METHOD", value) && !mosaicMethodFromName(value.str(), rule.mosaicMethod))
            return logNumberedMessage(source.log, kORXError, kUnknownMosaicValue, value.str(),
                                      "MOSAIC_METHOD", joined(mosaicMethodNames()));
        if (source.fetch("_MOSAIC_ORDER_FIELD", value))
            rule.orderField = value.str();
        // Parsed into a separate variable so that a text that is not a number leaves the base
        // value at 0.0.
        double base = 0.0;
        if (source.fetch("_MOSAIC_ORDER_BASE_VALUE", value) && textToDouble(value.str(), base, true))
            rule.orderBaseValue = base;
        if (source.fetch("_MOSAIC_LOCK_RASTER_ID", value)) {
            std::vector<std::string> ids;
            splitString(value.str(), ids, ',');
            // The numbers are parsed only to check them: "12,34" passes, while "12,x" is refused
            // with the whole text in the message. The rule keeps the list as written.
            for (const std::string& id : ids) {
                uint32_t number = 0;
                if (!textToUInt(id.c_str(), number))
                    return logNumberedMessage(source.log, kORXError, kBadLockRasterId, value.str());
            }
            rule.lockRasterIds = value.str();
        }
        if (source.fetch("_MOSAIC_ORDER", value)) {
            if (sameIgnoringCase(value.str(), "Ascending"))
                rule.ascending = 1;
            else if (sameIgnoringCase(value.str(), "Descending"))
                rule.ascending = 0;
            else
                logNumberedMessage(source.log, kORXError, kUnknownMosaicValue, value.str(), "MOSAIC_ORDER",
                                   joined({"Ascending", "Descending"}));
        }
        if (source.fetch("_MOSAIC_OPERATOR", value) &&
            !mosaicOperatorFromName(value.str(), rule.mosaicOperator))
            return logNumberedMessage(source.log, kORXError, kUnknownMosaicValue, value.str(),
                                      "MOSAIC_OPERATOR", joined(mosaicOperatorNames()));
        settings.setMosaicRule(rule);
        return 0;
    }

    uint32_t rasterAndBraces()
    {
        ORXObsoleteStringImp value;
        // An unknown word is logged and nodataHandling keeps its value; the step goes on.
        if (source.fetch("_NODATA_HANDLING_FOR_MANAGED_RASTERS", value)) {
            if (sameIgnoringCase(value.str(), "None"))
                settings.nodataHandling = kNodataNone;
            else if (sameIgnoringCase(value.str(), "Single Alpha Band"))
                settings.nodataHandling = kNodataSingleAlphaBand;
            else
                logNumberedMessage(source.log, kORXError, kUnknownMosaicValue, value.str(),
                                   "NODATA_HANDLING_FOR_MANAGED_RASTERS",
                                   joined({"None", "Single Alpha Band"}));
        }
        int32_t count = 0;
        if (source.fetchInteger("_NUM_CORE_ATTRIBUTES", count)) {
            // The count pre-sizes every feature: a negative or huge one is refused.
            if (count < 0 || count > kMaxCoreAttributeCount)
                return logNumberedMessage(source.log, kORXError, kUnknownMosaicValue, std::to_string(count),
                                          "NUM_CORE_ATTRIBUTES",
                                          "0 to " + std::to_string(kMaxCoreAttributeCount));
            options.coreAttributeCount = count;
        }
        // Three outcomes are kept apart: absent gives kGuidBracesNotSet, a yes strips the braces,
        // and any other text keeps them.
        if (!source.fetch("_STRIP_GUID_GLOBALID_BRACES", value))
            settings.guidBraces = kGuidBracesNotSet;
        else
            settings.guidBraces = yes(value) ? kGuidStripBraces : kGuidKeepBraces;
        return 0;
    }
};

// The reader's steps in order; the first that fails stops the rest.
uint32_t runSteps(DirectiveReader& reader, std::initializer_list<uint32_t (DirectiveReader::*)()> steps)
{
    // The statuses are passed on unchanged, so the caller sees either 1 or the message number that
    // the failing step returned.
    for (const auto step : steps)
        if (const uint32_t status = (reader.*step)())
            return status;
    return 0;
}

}  // namespace

bool ReaderDirectiveSource::fetch(const std::string& suffix, ORXObsoleteStringImp& value) const
{
    if (mapping && mapping->fetchDirective(keyword.c_str(), formatTypeName.c_str(), suffix.c_str(), value))
        return true;
    // Callers reuse one value for several directives. Without this reset, "GEODB_WITHIN" read for
    // the method would still be there when an absent search order is parsed, and would be refused.
    value = ORXObsoleteStringImp();
    return false;
}

bool ReaderDirectiveSource::fetchList(const std::string& suffix, ORXObsoleteStringArrayImp& words) const
{
    // Cleared here so that the list is empty also when there is no mapping file to fill it.
    words.clear();
    return mapping &&
           mapping->fetchDirectiveList(keyword.c_str(), formatTypeName.c_str(), suffix.c_str(), words);
}

bool ReaderDirectiveSource::fetchInteger(const std::string& suffix, int32_t& value) const
{
    // Without a mapping file value is not written, so callers must give it a starting value.
    return mapping && mapping->fetchInteger(keyword.c_str(), formatTypeName.c_str(), suffix.c_str(), value);
}

bool ReaderDirectiveSource::fetchEnvelope(double envelope[4]) const
{
    // The only lookup without a suffix: keyword and format type name alone identify the envelope.
    return mapping && mapping->fetchEnvelopeDirective(keyword.c_str(), formatTypeName.c_str(), envelope);
}

uint32_t fetchReaderDirectives(const ReaderDirectiveSource& source, ReaderOptions& options,
                               GeodbReaderSettings& settings)
{
    DirectiveReader reader{source, options, settings};
    using D = DirectiveReader;
    if (const uint32_t status =
            runSteps(reader, {&D::geometryFlags, &D::whereClause, &D::spatialSearch, &D::readingFlags,
                              &D::modes, &D::archiveWhere, &D::annotationFlags}))
        return status;
    // The series run only after the steps above have succeeded. They return no status, because a
    // missing statement just ends the list.
    reader.sqlSeries("_BEGIN_SQL{", settings.beginSqlStatements);
    reader.sqlSeries("_END_SQL{", settings.endSqlStatements);
    return runSteps(reader, {&D::textures, &D::mosaic, &D::rasterAndBraces});
}

// Applies open parameters to the same records. Names are compared exactly, including case and any
// leading underscore, and unknown names are passed over. When a name occurs twice, the later value
// wins.
uint32_t parseReaderParameters(const ReaderDirectiveSource& source, const IORXStringArray& params,
                               ReaderOptions& options, GeodbReaderSettings& settings)
{
    const uint32_t n = params.count();
    // The window moves by one, not two: the texts A, B, C are tried as A with B, then B with C.
    // The last text is only ever a value, and fewer than two texts do nothing.
    for (uint32_t i = 0; n >= 2 && i + 1 < n; ++i) {
        const std::string name = params.getElementText(i);
        const std::string value = params.getElementText(i + 1);
        const bool isYes = gdbStringHoldsYesValue(value);
        if (name == "RETRIEVE_ALL_SCHEMAS")
            options.retrieveAllSchemas = isYes;
        else if (name == "RETRIEVE_ALL_TABLE_NAMES")
            options.retrieveAllTableNames = isYes;
        else if (name == "_SPLIT_AT_ARCS") {
            // A no does not undo an earlier yes, unlike most of the flags in this chain.
            if (isYes)
                settings.splitAtArcs = true;
        } else if (name == "_RESOLVE_SUBTYPE_NAMES")
            settings.resolveSubtypeNames = !stringHoldsNoValue(value);
        else if (name == "_RESOLVE_DOMAINS")
            settings.resolveDomains = isYes;
        else if (name == "_IGNORE_NETWORK_INFO")
            settings.ignoreNetworkInfo = isYes;
        else if (name == "_IGNORE_RELATIONSHIP_INFO")
            settings.ignoreRelationshipInfo = isYes;
        else if (name == "TRANSLATE_SPATIAL_DATA_ONLY")
            settings.translateSpatialDataOnly = isYes;
        else if (name == "REMOVE_TABLE_QUALIFIER")
            settings.removeTableQualifier = isYes;
        else if (name == "_FEATURE_READ_MODE") {
            // The last argument suppresses the message that announces metadata reading, which the
            // mapping file path does log.
            if (const uint32_t status = readModeFromText(source, value, options.readMode, false))
                return status;
        } else if (name == "ALIAS_MODE") {
            if (const uint32_t status = aliasModeFromText(source, value, settings.aliasMode))
                return status;
        } else if (name == "READ_VERSION_DIFFERENCES")
            settings.readVersionDifferences = isYes;
        else if (name == "COMPARE_TRANSACTIONAL_VERSION")
            settings.setCompareTransactionalVersion(ORXObsoleteStringImp(value));
        else if (name == "COMPARE_HISTORICAL_VERSION_NAME")
            settings.setCompareHistoricalVersionName(ORXObsoleteStringImp(value));
        else if (name == "COMPARE_HISTORICAL_VERSION_TIMESTAMP")
            settings.setCompareHistoricalVersionTimestamp(ORXObsoleteStringImp(value));
    }
    // Asking for all schemas overrides asking for all table names. This is settled after the loop
    // so that the order of the parameters does not matter.
    if (options.retrieveAllTableNames && options.retrieveAllSchemas)
        options.retrieveAllTableNames = false;
    return 0;
}

// Each word is put in with a blank before it, and the outer blanks are trimmed afterwards, so
// empty words at either end leave no trace.
uint32_t joinWhereWords(const IORXStringArray& words, SuperString& whereClause)
{
    std::string text;
    for (uint32_t i = 0; i < words.count(); ++i) {
        text += ' ';
        text += words.getElementText(i);
    }
    std::size_t begin = text.find_first_not_of(' ');
    // No words, or nothing but blanks, gives an empty clause; going on would use npos as an
    // offset.
    if (begin == std::string::npos) {
        whereClause = std::string();
        return 0;
    }
    std::size_t end = text.find_last_not_of(' ');
    // The view points into text, so text must stay unchanged until the result is copied. For the
    // words "A, = and 1" the joined text has begin 1 and end 7, a view of seven characters, and
    // the clause becomes A = 1.
    std::string_view trimmed(text.data() + begin, end - begin + 1);
    // Repeated quotes are all removed, but blanks found inside them stay, since blanks were
    // trimmed before.
    while (!trimmed.empty() && trimmed.front() == '"')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '"')
        trimmed.remove_suffix(1);
    whereClause = std::string(trimmed);
    return 0;
}
