// The writer keywords of one definition line (orx_feature_operation,
// orx_table_handling, orx_update_geometry, orx_selection_method,
// orx_match_columns, orx_where_builder_clause, orx_match_id_attribute),
// checked and turned into the feature type's WriterModeRecord; and the
// per-feature decisions: which operation applies to a feature, whether its
// own "orx_where" can be used, and the where-builder clause evaluated
// against it.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxtvalhashdictionary.h"
#include "core/writermoderecord.h"

#include "wyn/ustring.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class IORXFeature;
class IORXLogFile;

// The context text of the per-feature messages.
inline constexpr const char* kGeodatabaseWriterContext = "Geodatabase Writer";

class CommonWriterParams {
public:
    CommonWriterParams(std::string formatName, std::string featureTypeName, IORXLogFile* log);

    bool isWriterKeyword(const std::string& name) const;
    // False for a name that is no writer keyword, an empty value, or a
    // keyword recorded before (the first value stays).
    bool recordWriterKeyword(const std::string& name, const std::string& value);
    bool hasWriterKeywords() const { return !recordedKeywords_.empty(); }
    // Applies every recorded keyword to the record and checks what the
    // selection method needs; 0, or 1 after logging the first problem.
    [[nodiscard]] uint32_t validateWriterParams(WriterModeRecord& record) const;

    const std::vector<std::string>& keywordNames() const { return keywordNames_; }

private:
    [[nodiscard]] uint32_t applyWriterKeyword(const std::string& name, const std::string& value,
                                              WriterModeRecord& record) const;
    [[nodiscard]] uint32_t refuseValue(const std::string& name, const std::string& value,
                                       const std::string& allowed) const;
    [[nodiscard]] uint32_t checkSelectionRequirement(const WriterModeRecord& record) const;

    std::vector<std::string> keywordNames_;
    std::string formatName_;
    std::string featureTypeName_;
    IORXLogFile* log_;
    ORXTValHashDictionary<std::string, std::string> recordedKeywords_;
    std::set<uint32_t> supportedSelectionMethods_;
    std::set<uint32_t> supportedFeatureOperations_;
};

// The operation resolved for one feature.
struct FeatureOperationResult {
    uint32_t featureOperation = kOperationInsert;
};

// 1 when evaluating the where-builder clause failed (the feature fails);
// otherwise 0 with the operation and whether the feature is to be skipped.
[[nodiscard]] uint32_t resolveFeatureWriteMode(uint32_t typeOperation, uint32_t selectionMethod,
                                               const std::string& whereBuilderClause,
                                               const IORXFeature& feature, const char* context,
                                               IORXLogFile* log, FeatureOperationResult& result,
                                               uint8_t& skip);
// 1 when the feature may be written (with its own operation in `operation`
// when it names one), 0 when it must be skipped (warned and dumped).
[[nodiscard]] uint32_t resolveFeatureOperation(uint32_t typeOperation, const IORXFeature& feature,
                                               const char* context, IORXLogFile* log, uint32_t& operation);
[[nodiscard]] uint32_t resolveFeatureWhereClause(uint32_t selectionMethod,
                                                 const std::string& whereBuilderClause,
                                                 const IORXFeature& feature, const char* context,
                                                 IORXLogFile* log, const FeatureOperationResult& result,
                                                 uint8_t& skip);
// True when the feature carries a non-empty "orx_where" (without a leading
// WHERE and trailing blanks).
bool fetchWhereAttribute(const IORXFeature& feature, std::string& clause, bool& missing);

// Evaluates a where-clause template (the text the escaped form holds) against
// the feature.  Every value the feature puts into the clause becomes a
// literal: inside single or double quotes its quotes are doubled, outside
// quotes it must be a number.  1 when the clause is empty (result cleared)
// or cannot be evaluated (929508), otherwise 0.
[[nodiscard]] uint32_t evaluateWhereClause(const wyn::ex::UString& clause, const IORXFeature& feature,
                                           const char* context, IORXLogFile* log, wyn::ex::UString& result,
                                           bool reportEmpty, bool& empty);

struct WhereEvaluation {
    int32_t targetEncoding = 0;
    std::string result;
    bool reportEmpty = false;
    bool empty = false;
};
[[nodiscard]] uint32_t evaluateWhereClauseAs(const std::string& clause, const IORXFeature& feature,
                                             const char* context, IORXLogFile* log,
                                             WhereEvaluation& evaluation);

// A leading keyword WHERE (as a whole word, any case) with the blanks
// around it removed.
std::string& stripLeadingWhere(std::string& clause);
std::string& stripTrailingBlanks(std::string& clause);
wyn::ex::UString whereClauseBody(const wyn::ex::UString& clause);
