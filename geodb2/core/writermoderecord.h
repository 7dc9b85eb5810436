// How a writer treats the rows of one feature type: the database operation,
// what happens to an existing table, whether updates replace the geometry,
// and how the rows to update or delete are selected.  A definition line's
// writer keywords fill one record; feature types without one behave as the
// default record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum FeatureOperation : uint32_t {
    kOperationInsert = 0,
    kOperationUpdate = 1,
    kOperationDelete = 2,
    kOperationMultiple = 3,
    kOperationPut = 4,
};

enum TableHandling : uint32_t {
    kTableCreateIfMissing = 0,
    kTableDropCreate = 1,
    kTableTruncateExisting = 2,
    kTableUseExisting = 3,
};

enum SelectionMethod : uint32_t {
    kSelectMatchColumns = 0,
    kSelectBuilder = 1,
    kSelectMatchId = 2,
};

// Index into the words "yes", "no".
enum UpdateGeometry : uint32_t {
    kUpdateGeometryYes = 0,
    kUpdateGeometryNo = 1,
};

struct WriterModeRecord {
    uint32_t tableHandling = kTableCreateIfMissing;
    uint32_t featureOperation = kOperationInsert;
    uint32_t selectionMethod = kSelectMatchColumns;
    uint32_t updateGeometry = kUpdateGeometryYes;
    std::vector<std::string> matchColumns;
    // Kept in the host's escaped text form, as the definition line wrote it.
    std::string whereBuilderClause;
    std::string matchIdAttribute;

    friend bool operator==(const WriterModeRecord&, const WriterModeRecord&) = default;
};

// The words of the enumerations, in value order; "Unknown" past the end.
const char* featureOperationName(uint32_t operation);
const char* tableHandlingName(uint32_t handling);
const char* selectionMethodName(uint32_t method);
