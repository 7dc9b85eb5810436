/*
 * Turns a mapping file's directives into a writer's own values and its settings record. The
 * narrow-text reads share one fetch that gives the empty text for an absent directive, so callers
 * test only for a yes value or for emptiness. The persistent connection has an entry point of its
 * own; the others are read in a fixed order, with the refused switch and the failed-feature policy
 * first, because only those two return a failure. Values stored before a failure stay stored.
 */
#include "core/writerdirectives.h"

#include "core/geodbmessages.h"
#include "core/geodbyesvalue.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"
#include "orx/iorxmappingfile.h"

#include "orx/orxpluginutil.h"

namespace {

bool yes(const std::string& value)
{
    return gdbStringHoldsYesValue(value);
}

// The dump switch accepts only these spellings.
bool dumpSwitchOn(const std::string& value)
{
    for (const char* accepted : {"YES", "Yes", "yes", "Y", "y"})
        if (value == accepted)
            return true;
    return false;
}

// A yes value sets the flag and announces it.
template <class Flag>
void announcedFlag(const WriterDirectiveSource& source, const char* suffix, Flag& flag, uint32_t message)
{
    // Any other value leaves the flag as it was; it is not cleared here.
    if (!yes(source.fetchWriterDirective(suffix)))
        return;
    flag = 1;
    logNumberedMessage(source.log, kORXInform, message);
}

// Numbers start at 0 and the first empty statement ends the series: with {0}, {1} and {3} set, the
// loop stops at {2} and the last one is not read.
void sqlSeries(const WriterDirectiveSource& source, const char* prefix, ORXObsoleteStringArrayImp& statements)
{
    for (uint32_t n = 0;; ++n) {
        const std::string statement =
            source.fetchWriterDirective(std::string(prefix) + std::to_string(n) + "}");
        if (statement.empty())
            return;
        statements.append(std::string_view(statement));
    }
}

}  // namespace

uint32_t WriterDirectiveSource::fetchWriterDirective(const std::string& suffix, IORXString& value) const
{
    // The value is overwritten on failure too, so a caller that reuses a string does not see the
    // text of the directive before.
    if (!mapping || !mapping->fetchDirective(keyword.c_str(), formatTypeName.c_str(), suffix.c_str(), value))
        value.assign("");
    return 1;
}

std::string WriterDirectiveSource::fetchWriterDirective(const std::string& suffix) const
{
    ORXObsoleteStringImp value;
    (void)fetchWriterDirective(suffix, value);  // an absent directive is the empty text
    return value.str();
}

wyn::ex::UString WriterDirectiveSource::fetchConnectionFileDirective() const
{
    ORXUStringAdaptor value;
    if (!mapping ||
        !mapping->fetchDirective(keyword.c_str(), formatTypeName.c_str(), "_CONNECTION_FILE", value))
        return {};
    return value.ustring();
}

void fetchPersistentConnection(const WriterDirectiveSource& source, GeodbWriterSettings& settings)
{
    settings.persistentConnection = yes(source.fetchWriterDirective("_PERSISTENT_CONNECTION"));
}

uint32_t fetchFailedFeatureDirectives(const WriterDirectiveSource& source, WriterDirectiveValues& values,
                                      GeodbWriterSettings& settings)
{
    values.ignoreFailedFeatures = yes(source.fetchWriterDirective("_IGNORE_FAILED_FEATURE_ENTRY"));
    settings.ignoreFailedFeatures = values.ignoreFailedFeatures;
    // The limit and the dump settings are read only when failures are ignored; otherwise they keep
    // the values they came in with.
    if (!values.ignoreFailedFeatures)
        return 0;
    logNumberedMessage(source.log, kORXInform, kIgnoringFailedFeatures, "_IGNORE_FAILED_FEATURE_ENTRY");

    // Reset before the read, so that an absent maximum means no limit even if the record held one
    // already.
    values.maxFailedFeatures = -1;
    const std::string maximum = source.fetchWriterDirective("_MAX_NUMBER_FAILED_FEATURES");
    if (!maximum.empty()) {
        int32_t limit = 0;
        // -1 passes as "no limit" and 0 as a limit of zero; -2, or text that textToInt refuses,
        // ends the read with maxFailedFeatures still at -1.
        if (!textToInt(maximum.c_str(), limit) || limit < -1)
            return logNumberedMessage(source.log, kORXError, kBadMaxFailedFeatures);
        values.maxFailedFeatures = limit;
    }

    values.dumpFailedFeatures = dumpSwitchOn(source.fetchWriterDirective("_DUMP_FAILED_FEATURES"));
    if (values.dumpFailedFeatures) {
        // The file name is asked for only when the dump is on, since it is then required: an empty
        // name is an error.
        values.failedFeatureFile = source.fetchWriterDirective("_FFS_DUMP_FILE");
        if (values.failedFeatureFile.empty())
            return logNumberedMessage(source.log, kORXError, kMissingFailedFeatureFile);
    }
    return 0;
}

uint32_t fetchWriterDirectives(const WriterDirectiveSource& source, WriterDirectiveValues& values,
                               GeodbWriterSettings& settings)
{
    // Tested before anything is stored, so a refusal here leaves both values and settings
    // untouched.
    if (source.fetchYesNo("_USE_UPPER_CASE_NAMES")) {
        logNumberedMessageU(source.log, kORXError, kUpperCaseNamesRefused, source.displayName);
        return 1;
    }
    // The policy returns the number of the logged error; callers of this function see it only as
    // 1.
    if (fetchFailedFeatureDirectives(source, values, settings) != 0)
        return 1;
    announcedFlag(source, "_VALIDATE_FEATURES", settings.validateFeatures, kValidatingFeatures);
    announcedFlag(source, "_SIMPLIFY_NETWORK_FEATURES", settings.simplifyNetworkFeatures,
                  kSimplifyingNetworkFeatures);
    announcedFlag(source, "_ENABLE_FAST_DELETES", settings.enableFastDeletes, kFastDeletesEnabled);
    announcedFlag(source, "_PRESERVE_GLOBALID", settings.preserveGlobalId, kPreservingGlobalIds);
    if (source.fetchYesNo("_COMMIT_TRANSACTIONS_AFTER_WRITE")) {
        values.commitTransactionsAfterWrite = true;
        logNumberedMessage(source.log, kORXInform, kCommittingAfterWrite);
    }
    // Statements are appended in number order to whatever the arrays already hold, so reading
    // twice into the same settings would list them twice.
    sqlSeries(source, "_BEGIN_SQL{", settings.beginSqlStatements);
    sqlSeries(source, "_END_SQL{", settings.endSqlStatements);
    settings.setTemplateFile(source.fetchWriterDirective("_TEMPLATEFILE"));
    return 0;
}
