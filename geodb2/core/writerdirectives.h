// The directives a writer reads itself when it opens: the refused
// upper-case switch, the failed-feature policy, the validation and
// simplification flags, fast deletes, GlobalID preservation, committing
// after every feature, the begin and end SQL statements and the template
// file.  A writer has no open parameters; everything comes from the
// mapping file.
#pragma once

#include "core/directivesource.h"
#include "core/geodbmessages.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class GeodbWriterSettings;
class IORXLogFile;
class IORXMappingFile;
class IORXString;

struct WriterDirectiveSource : DirectiveSource {

    // Always 1: an absent directive gives the empty text, like an empty one.
    [[nodiscard]] uint32_t fetchWriterDirective(const std::string& suffix, IORXString& value) const;
    std::string fetchWriterDirective(const std::string& suffix) const;
    // The connection-file directive; empty when absent.
    wyn::ex::UString fetchConnectionFileDirective() const;
};

// The writer's own members that its directives set.
struct WriterDirectiveValues {
    bool ignoreFailedFeatures = false;
    // -1: no limit.
    int32_t maxFailedFeatures = -1;
    bool dumpFailedFeatures = false;
    std::string failedFeatureFile;
    bool commitTransactionsAfterWrite = false;
};

// "_PERSISTENT_CONNECTION", read before the workspace is opened.
void fetchPersistentConnection(const WriterDirectiveSource& source, GeodbWriterSettings& settings);
// 0, or 1 after the first failure (its message logged); the values read
// before it stay.
[[nodiscard]] uint32_t fetchWriterDirectives(const WriterDirectiveSource& source,
                                             WriterDirectiveValues& values, GeodbWriterSettings& settings);
// The failed-feature policy alone: 0, or the number of the error logged.
[[nodiscard]] uint32_t fetchFailedFeatureDirectives(const WriterDirectiveSource& source,
                                                    WriterDirectiveValues& values,
                                                    GeodbWriterSettings& settings);
