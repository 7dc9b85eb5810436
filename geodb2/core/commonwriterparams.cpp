/*
 * Turns writer keywords into a mode record and then decides, feature by feature, which operation
 * applies and whether the feature is skipped. Keywords are collected by recordWriterKeyword and
 * applied and checked together by validateWriterParams. For a feature, resolveFeatureWriteMode
 * settles the operation first, since the where clause check depends on it. That check expands the
 * where template with the feature's values as SQL literals, drops a leading WHERE and compares the
 * outcome with the feature's own clause. A skipped feature is reported through the skip flag with
 * a warning, apart from the non-zero status of an error.
 */
#include "core/commonwriterparams.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/stringutilities.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"

#include <cctype>
#include <initializer_list>
#include <string_view>

using wyn::ex::UString;

namespace {

constexpr const char* kFeatureOperationKeyword = "orx_feature_operation";
constexpr const char* kTableHandlingKeyword = "orx_table_handling";
constexpr const char* kUpdateGeometryKeyword = "orx_update_geometry";
constexpr const char* kSelectionMethodKeyword = "orx_selection_method";
constexpr const char* kMatchColumnsKeyword = "orx_match_columns";
constexpr const char* kWhereBuilderKeyword = "orx_where_builder_clause";
constexpr const char* kMatchIdKeyword = "orx_match_id_attribute";

// The position of a word is the value stored in the record and compared with the operation
// constants, so the order must follow those constants. The same holds for the selection words
// below.
constexpr const char* kOperationWords[] = {"Insert", "Update", "Delete", "Multiple", "Put"};
constexpr const char* kTableHandlingWords[] = {"CREATE_IF_MISSING", "DROP_CREATE", "TRUNCATE_EXISTING",
                                               "USE_EXISTING"};
constexpr const char* kSelectionWords[] = {"MATCH_COLUMNS", "BUILDER", "MATCH_ID"};
// The position is stored here too, so updateGeometry is 0 for yes and 1 for no.
constexpr const char* kUpdateGeometryWords[] = {"yes", "no"};

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The index of the word the value names (whole text, ASCII case ignored).
template <std::size_t N>
bool wordIndex(const char* const (&words)[N], const std::string& value, uint32_t& index)
{
    for (std::size_t i = 0; i < N; ++i)
        if (equalsIgnoreCaseKey(value, words[i])) {
            index = static_cast<uint32_t>(i);
            return true;
        }
    return false;
}

// Builds the list of allowed words for a message, leaving out those not in the supported set when
// one is given. With the constructor's selection methods the result is 'MATCH_COLUMNS','BUILDER'.
template <std::size_t N>
std::string quotedList(const char* const (&words)[N], const std::set<uint32_t>* supported = nullptr)
{
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (supported && !supported->count(static_cast<uint32_t>(i)))
            continue;
        if (!text.empty())
            text += ',';
        text += '\'';
        text += words[i];
        text += '\'';
    }
    return text;
}

void dumpFeature(IORXLogFile* log, const IORXFeature& feature)
{
    if (log)
        log->logFeature(feature, kORXWarning, kFeatureDumpListEntries);
}

bool isBlank(char16_t c)
{
    // Only ASCII blanks count, so a no-break space is treated as part of the text.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isIdentifierChar(uint32_t c)
{
    // The test for 0x80 comes first because std::isalnum accepts only values of an unsigned char.
    // It also makes every non-ASCII letter or UTF-8 byte part of an identifier.
    return c >= 0x80 || c == '_' || std::isalnum(static_cast<int>(c));
}

// This overload and the next give unsigned codes, so that leadingWhereLength can serve both byte
// strings and UTF-16 text.
uint32_t codeAt(const std::string& text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

uint32_t codeAt(std::u16string_view text, std::size_t i)
{
    return text[i];
}

// Length of a leading "WHERE" (after `start`) that is a whole word; 0 when
// there is none.
template <class Text>
std::size_t leadingWhereLength(const Text& text, std::size_t start)
{
    static constexpr char kWord[] = "where";
    // The subtraction is unsigned, so start must not lie beyond the end of the text; the callers
    // stop at the end at the latest.
    if (text.size() - start < 5)
        return 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const uint32_t c = codeAt(text, start + i);
        if (c >= 0x80 || std::tolower(static_cast<int>(c)) != kWord[i])
            return 0;
    }
    // "whereabouts = 1" names a column; only the keyword is removed.
    if (start + 5 < text.size() && isIdentifierChar(codeAt(text, start + 5)))
        return 0;
    // A WHERE at the very end of the text or before a character such as '(' counts as the keyword,
    // so "where(a = 1)" also gives 5.
    return 5;
}

std::string operationNameForMessage(uint32_t operation)
{
    switch (operation) {
    case kOperationInsert:
    case kOperationUpdate:
    case kOperationDelete:
    case kOperationPut: return featureOperationName(operation);
    // Multiple ends up here as well, since it does not name an operation on a single feature.
    default: return "Unknown";
    }
}

std::string systemText(const UString& text)
{
    return text.getLossyConversion(wyn::ex::Encoding::System);
}

// A number as SQL writes one: sign, digits with an optional fraction, an
// optional exponent.  Anything else outside quotes could change the clause.
bool isSqlNumber(std::u16string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    std::size_t i = 0;
    // Moves i past a run of digits and returns how many there were, which lets the checks below
    // tell a missing part from a present one.
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed on either side of the point, so "5." and ".5" pass while "."
    // and "-" do not.
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // The whole text must have been used. "-1.5e3" is read to its end, but "1 OR 2" stops after
    // the first digit and is refused.
    return i == text.size();
}

// Doubling is how SQL writes a quote inside quoted text: O'Brien becomes O''Brien within single
// quotes.
std::u16string doubled(std::u16string_view value, char16_t quote)
{
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out;
}

// One host function call of the template, such as @Value(NAME), asked of
// the host on its own.
bool evaluateToken(const IORXFeature& feature, std::u16string_view token, std::u16string& value)
{
    // The token goes in escaped form and the answer is decoded from the same form, so the two
    // directions have to stay in step.
    const std::string expression = "@EvaluateExpression(STRING_ENCODED," + wyn::ex::escaped::encode(token) +
                                   ",CommonWriterParams::BasicWhereClauseFetcher)";
    ORXObsoleteStringImp answer;
    if (feature.evaluateExpression(expression.c_str(), answer) != 0)
        return false;
    value = wyn::ex::escaped::decodeLossy(answer.view());
    return true;
}

// The length of a host function call starting at `at` ("@Name(...)"), or 0
// when the '@' is a plain character.
std::size_t functionCallLength(std::u16string_view text, std::size_t at)
{
    // For "@Value(NAME)" starting at 0, j stops at 6 on the opening parenthesis, the closing one
    // is found at 11, and the length is 12.
    std::size_t j = at + 1;
    while (j < text.size() && text[j] < 0x80 &&
           (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
        ++j;
    // An '@' with no name after it, or a name not directly followed by '(', is plain text.
    if (j == at + 1 || j >= text.size() || text[j] != '(')
        return 0;
    const std::size_t close = text.find(u')', j);
    // An unclosed call gives npos instead of 0, so that the caller can fail rather than copy the
    // '@' as text.
    return close == std::u16string_view::npos ? std::u16string_view::npos : close - at + 1;
}

// Expands the template with every feature value made a literal of its
// place.  False when a call cannot be evaluated or a value outside quotes
// is not a number.
bool expandWithLiterals(const IORXFeature& feature, std::u16string_view text, std::u16string& out)
{
    // The state follows the quotes of the template only. Values are appended without passing
    // through the quote tests below, so a quote inside a value does not change where the template
    // stands.
    enum { kOutside, kInSingle, kInDouble } state = kOutside;
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c == '@') {
            const std::size_t length = functionCallLength(text, i);
            if (length == std::u16string_view::npos)
                return false;
            if (length > 0) {
                std::u16string value;
                if (!evaluateToken(feature, text.substr(i, length), value))
                    return false;
                // The surroundings decide the form of the value. In NAME = '@Value(NAME)' the
                // value O'Brien gives 'O''Brien'; in ID = @Value(ID) the value 42 is copied, while
                // abc or an empty value makes the expansion fail.
                if (state == kInSingle)
                    out += doubled(value, u'\'');
                else if (state == kInDouble)
                    out += doubled(value, u'"');
                else if (isSqlNumber(value))
                    out += value;
                else
                    return false;
                // Jumping over the call means that an '@' in the inserted value is not evaluated
                // in turn.
                i += length;
                continue;
            }
        }
        // A quote of one kind is an ordinary character inside the other kind. A doubled quote in
        // the template closes and reopens the state, which ends up where it was.
        if (c == '\'' && state != kInDouble)
            state = state == kInSingle ? kOutside : kInSingle;
        else if (c == '"' && state != kInSingle)
            state = state == kInDouble ? kOutside : kInDouble;
        out += c;
        ++i;
    }
    return true;
}

}  // namespace

// The names are stored in lower case because isWriterKeyword compares them with a lower-cased
// name. The supported sets filled here limit which of the known words applyWriterKeyword accepts;
// Put and MATCH_ID are not among these initial values.
CommonWriterParams::CommonWriterParams(std::string formatName, std::string featureTypeName, IORXLogFile* log)
    : formatName_(std::move(formatName)), featureTypeName_(std::move(featureTypeName)), log_(log),
      recordedKeywords_(orxHashString, 16, orxEqualString), supportedSelectionMethods_{kSelectMatchColumns,
                                                                                       kSelectBuilder},
      supportedFeatureOperations_{kOperationInsert, kOperationUpdate, kOperationDelete, kOperationMultiple}
{
    for (const char* name :
         {kFeatureOperationKeyword, kTableHandlingKeyword, kUpdateGeometryKeyword, kSelectionMethodKeyword,
          kMatchColumnsKeyword, kWhereBuilderKeyword, kMatchIdKeyword})
        keywordNames_.push_back(lowerAscii(name));
}

bool CommonWriterParams::isWriterKeyword(const std::string& name) const
{
    const std::string lower = lowerAscii(name);
    for (const std::string& keyword : keywordNames_)
        if (keyword == lower)
            return true;
    return false;
}

bool CommonWriterParams::recordWriterKeyword(const std::string& name, const std::string& value)
{
    // An empty value is treated like an absent keyword, so the setting in the record keeps its
    // default.
    if (value.empty() || !isWriterKeyword(name))
        return false;
    // The lower-cased key gives spellings that differ only in case the same entry.
    return recordedKeywords_.insert(lowerAscii(name), value).second;
}

// Keywords come out in the order of the hash slots, not in the order they were given, so applying
// one must not depend on another. Checks that span several keywords wait until the loop is done.
// The first refused value ends the call, with the keywords before it already applied to the
// record.
uint32_t CommonWriterParams::validateWriterParams(WriterModeRecord& record) const
{
    for (uint32_t i = 0; i < recordedKeywords_.slotCount(); ++i) {
        const auto& slot = recordedKeywords_.slot(i);
        if (slot.state == ORXTValHashDictionary<std::string, std::string>::kUsed &&
            applyWriterKeyword(slot.key, slot.value, record) != 0)
            return 1;
    }
    // An insert selects no existing rows, so it needs neither match columns nor a clause.
    if (record.featureOperation == kOperationInsert)
        return 0;
    return checkSelectionRequirement(record);
}

uint32_t CommonWriterParams::applyWriterKeyword(const std::string& name, const std::string& value,
                                                WriterModeRecord& record) const
{
    uint32_t index = 0;
    if (equalsIgnoreCaseKey(name, kFeatureOperationKeyword)) {
        // The word lookup must run first because it sets the index that the supported set is asked
        // about. A known but unsupported word is refused just like an unknown one, and the message
        // lists only the supported words.
        if (!wordIndex(kOperationWords, value, index) || !supportedFeatureOperations_.count(index))
            return refuseValue(kFeatureOperationKeyword, value,
                               quotedList(kOperationWords, &supportedFeatureOperations_));
        record.featureOperation = index;
    } else if (equalsIgnoreCaseKey(name, kTableHandlingKeyword)) {
        if (!wordIndex(kTableHandlingWords, value, index))
            return refuseValue(kTableHandlingKeyword, value, quotedList(kTableHandlingWords));
        record.tableHandling = index;
    } else if (equalsIgnoreCaseKey(name, kUpdateGeometryKeyword)) {
        if (!wordIndex(kUpdateGeometryWords, value, index))
            return refuseValue(kUpdateGeometryKeyword, value, quotedList(kUpdateGeometryWords));
        record.updateGeometry = index;
    } else if (equalsIgnoreCaseKey(name, kSelectionMethodKeyword)) {
        if (!wordIndex(kSelectionWords, value, index) || !supportedSelectionMethods_.count(index))
            return refuseValue(kSelectionMethodKeyword, value,
                               quotedList(kSelectionWords, &supportedSelectionMethods_));
        record.selectionMethod = index;
    } else if (equalsIgnoreCaseKey(name, kMatchColumnsKeyword)) {
        // Cleared first so that the columns given replace those already in the record instead of
        // adding to them.
        record.matchColumns.clear();
        splitQuotedString(value, record.matchColumns, ',');
    } else if (equalsIgnoreCaseKey(name, kWhereBuilderKeyword)) {
        record.whereBuilderClause = value;
    } else if (equalsIgnoreCaseKey(name, kMatchIdKeyword)) {
        record.matchIdAttribute = value;
    }
    return 0;
}

uint32_t CommonWriterParams::refuseValue(const std::string& name, const std::string& value,
                                         const std::string& allowed) const
{
    logMessageWithParams(log_, kORXError, kWriterKeywordValue,
                         {formatName_, featureTypeName_, name, value, allowed});
    // The fixed result lets callers log and fail in one return statement.
    return 1;
}

uint32_t CommonWriterParams::checkSelectionRequirement(const WriterModeRecord& record) const
{
    const char* missing = nullptr;
    if (record.selectionMethod == kSelectMatchColumns && record.matchColumns.empty()) {
        missing = kMatchColumnsKeyword;
    } else if (record.selectionMethod == kSelectBuilder) {
        // The test works on a decoded copy, so the record keeps its clause as given. A clause of
        // only "WHERE" and blanks is empty after stripping and counts as missing.
        std::string clause;
        wwjdDecode(clause, record.whereBuilderClause, wyn::ex::Encoding::Default);
        if (stripTrailingBlanks(stripLeadingWhere(clause)).empty())
            missing = kWhereBuilderKeyword;
    }
    if (!missing)
        return 0;
    logMessageWithParams(log_, kORXError, kSelectionRequirement,
                         {formatName_, featureTypeName_, missing, kSelectionMethodKeyword,
                          selectionMethodName(record.selectionMethod)});
    return 1;
}

// The result is 1 to go on and 0 to skip the feature, the reverse of the status codes elsewhere
// here. Without an orx_db_operation attribute the operation is left untouched, so the caller must
// set a default beforehand.
uint32_t resolveFeatureOperation(uint32_t typeOperation, const IORXFeature& feature, const char* context,
                                 IORXLogFile* log, uint32_t& operation)
{
    ORXObsoleteStringImp value;
    if (!feature.getAttribute("orx_db_operation", value) || value.empty())
        return 1;
    uint32_t named = 0;
    // Multiple is a setting for the whole feature type, so a feature that names it is treated as
    // naming an unknown operation.
    if (!wordIndex(kOperationWords, value.str(), named) || named == kOperationMultiple) {
        logMessageWithParams(log, kORXWarning, kUnknownDbOperation,
                             {context, "orx_db_operation", value.str()});
        dumpFeature(log, feature);
        return 0;
    }
    // Under Multiple each feature chooses for itself; otherwise its word must agree with the type.
    // A feature that says Delete in an Update type is logged, dumped and skipped.
    if (typeOperation == kOperationMultiple || named == typeOperation) {
        operation = named;
        return 1;
    }
    logMessageWithParams(log, kORXWarning, kOperationMismatch,
                         {context, value.str(), operationNameForMessage(typeOperation)});
    dumpFeature(log, feature);
    return 0;
}

uint32_t resolveFeatureWriteMode(uint32_t typeOperation, uint32_t selectionMethod,
                                 const std::string& whereBuilderClause, const IORXFeature& feature,
                                 const char* context, IORXLogFile* log, FeatureOperationResult& result,
                                 uint8_t& skip)
{
    // This default applies when the type is Multiple and the feature names no operation, so such a
    // feature is inserted.
    uint32_t own = kOperationInsert;
    if (resolveFeatureOperation(typeOperation, feature, context, log, own) == 0) {
        // Skipping is not an error: the status stays 0 and the caller has to look at the flag.
        skip = 1;
        return 0;
    }
    // The operation must be in the result before the next call, which reads it to decide whether a
    // where clause matters.
    result.featureOperation = typeOperation == kOperationMultiple ? own : typeOperation;
    return resolveFeatureWhereClause(selectionMethod, whereBuilderClause, feature, context, log, result,
                                     skip) != 0
               ? 1
               : 0;
}

// Checks the feature's own orx_where against the selection method. Inserts pass, the match methods
// skip a feature that brings a clause, and the builder method compares the clause with the
// evaluated template. The evaluated text serves only this comparison and is not handed back.
uint32_t resolveFeatureWhereClause(uint32_t selectionMethod, const std::string& whereBuilderClause,
                                   const IORXFeature& feature, const char* context, IORXLogFile* log,
                                   const FeatureOperationResult& result, uint8_t& skip)
{
    std::string own;
    bool missing = false;
    const bool present = fetchWhereAttribute(feature, own, missing);
    skip = 0;
    if (result.featureOperation == kOperationInsert)
        return 0;
    if (selectionMethod == kSelectMatchColumns || selectionMethod == kSelectMatchId) {
        if (present) {
            skip = 1;
            logMessageWithParams(log, kORXWarning, kFeatureWhereUnusable, {context, own});
            dumpFeature(log, feature);
        }
        return 0;
    }
    // With no clause on the feature there is nothing to compare, so the template is not evaluated
    // here.
    if (selectionMethod != kSelectBuilder || !present)
        return 0;

    WhereEvaluation evaluation;
    if (evaluateWhereClauseAs(whereBuilderClause, feature, context, log, evaluation) != 0)
        return 1;
    const std::string& evaluated = evaluation.result;
    // Three outcomes follow. An identical text passes silently; "ID = 5" inside "ID = 5 AND X = 1"
    // passes with a warning; a text not found at all skips the feature. The comparison is by exact
    // characters, so case and spacing count.
    if (evaluated == own)
        return 0;
    // Only a plausibility check: the feature's clause should be part of
    // what the template made of it.
    if (evaluated.find(own) != std::string::npos) {
        logMessageWithParams(log, kORXWarning, kFeatureWhereInsideEvaluated, {context, own, evaluated});
        return 0;
    }
    logMessageWithParams(log, kORXWarning, kBuilderClauseNotInEvaluated, {context, own});
    logMessageWithParams(log, kORXWarning, kEvaluatedClause, {context, evaluated});
    skip = 1;
    logMessageWithParams(log, kORXWarning, kFeatureWhereUnusable, {context, own});
    dumpFeature(log, feature);
    return 0;
}

// Returns true only when some text remains after stripping. The missing flag separates the two
// kinds of false: it is set for an absent or empty attribute, but stays false for one that held
// nothing beyond WHERE and blanks.
bool fetchWhereAttribute(const IORXFeature& feature, std::string& clause, bool& missing)
{
    clause.clear();
    missing = false;
    ORXObsoleteStringImp value;
    if (feature.getAttributeEncoded("orx_where", "utf-8", value) != 1 || value.empty()) {
        missing = true;
        return false;
    }
    clause = value.str();
    stripTrailingBlanks(stripLeadingWhere(clause));
    return !clause.empty();
}

uint32_t evaluateWhereClause(const UString& clause, const IORXFeature& feature, const char* context,
                             IORXLogFile* log, UString& result, bool reportEmpty, bool& empty)
{
    // An empty template returns 1 without a log entry, and the empty flag keeps its earlier value.
    if (clause.empty()) {
        result.clear();
        return 1;
    }
    std::u16string expanded;
    if (!expandWithLiterals(feature, clause.utf16(), expanded)) {
        logMessageWithParams(log, kORXError, kWhereEvaluationFailed, {context, systemText(clause)});
        return 1;
    }
    result = whereClauseBody(UString::fromUtf16(std::move(expanded)));
    // An evaluation that leaves no text still returns 0. The empty flag becomes true only if the
    // caller asked for the report; without that request it is false even for an empty result.
    if (result.empty() && reportEmpty) {
        logMessageWithParams(log, kORXWarning, kEvaluatedClauseEmpty, {context, systemText(clause)});
        dumpFeature(log, feature);
        empty = true;
    } else {
        empty = false;
    }
    return 0;
}

uint32_t evaluateWhereClauseAs(const std::string& clause, const IORXFeature& feature, const char* context,
                               IORXLogFile* log, WhereEvaluation& evaluation)
{
    // The clause arrives in the escaped encoding and has to be decoded before its quotes and calls
    // can be recognized.
    const UString text = UString::lossyFrom(clause, wyn::ex::Encoding::Escaped);
    UString result;
    const uint32_t status =
        evaluateWhereClause(text, feature, context, log, result, evaluation.reportEmpty, evaluation.empty);
    // The exact conversion is tried first, and the lossy one is used only if it throws. This runs
    // whatever the status is, so callers must check the status before using the text.
    try {
        evaluation.result = result.getAsEncoding(evaluation.targetEncoding);
    } catch (const wyn::ex::Exception&) {
        evaluation.result = result.getLossyConversion(evaluation.targetEncoding);
    }
    return status;
}

std::string& stripLeadingWhere(std::string& clause)
{
    std::size_t start = 0;
    while (start < clause.size() && isBlank(static_cast<unsigned char>(clause[start])))
        ++start;
    const std::size_t word = leadingWhereLength(clause, start);
    // Without the keyword the clause stays as it is, including its leading blanks. With it, "
    // WHERE  a = 1" becomes "a = 1".
    if (word == 0)
        return clause;
    std::size_t end = start + word;
    while (end < clause.size() && isBlank(static_cast<unsigned char>(clause[end])))
        ++end;
    clause.erase(0, end);
    // Returning the argument itself allows calls to be nested, as in
    // stripTrailingBlanks(stripLeadingWhere(clause)).
    return clause;
}

std::string& stripTrailingBlanks(std::string& clause)
{
    while (!clause.empty() && isBlank(static_cast<unsigned char>(clause.back())))
        clause.pop_back();
    return clause;
}

// Unlike stripLeadingWhere, this drops leading blanks even when no WHERE follows, so a clause of
// blanks alone becomes empty. Trailing blanks after other text are kept.
UString whereClauseBody(const UString& clause)
{
    const std::u16string_view text = clause.utf16();
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    if (const std::size_t word = leadingWhereLength(text, start)) {
        start += word;
        while (start < text.size() && isBlank(text[start]))
            ++start;
    }
    return UString(text.substr(start));
}
