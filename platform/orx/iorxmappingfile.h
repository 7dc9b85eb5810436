// The host's mapping file: the user's directives (named by a reader's or
// writer's keyword and a suffix such as "_WHERE"), whole keywords, and
// definition lines of feature types.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXString;
class IORXStringArray;

class ORX_API IORXMappingFile {
public:
    virtual ~IORXMappingFile() = default;

    // The directive `keyword` + `suffix`; when there is none, `typeName` +
    // `suffix`.  Non-zero when present; `value` is untouched otherwise.
    virtual int32_t fetchDirective(const char* keyword, const char* typeName, const char* suffix,
                                   IORXString& value) const = 0;
    // The directive's value split into words (double quotes group words and
    // are removed), appended to `words`.
    virtual int32_t fetchDirectiveList(const char* keyword, const char* typeName, const char* suffix,
                                       IORXStringArray& words) const = 0;
    // The mapping file's own yes/no rule: true only for a present value that
    // is exactly "YES", "Yes", "yes", "Y" or "y".
    virtual int32_t fetchYesNo(const char* keyword, const char* typeName, const char* suffix) const = 0;
    // A 32-bit decimal integer.  Non-zero when present and well-formed.
    virtual int32_t fetchInteger(const char* keyword, const char* typeName, const char* suffix,
                                 int32_t& value) const = 0;
    // A real number ("C" locale).  Non-zero when present and well-formed;
    // `value` is untouched otherwise.
    virtual int32_t fetchNumberDirective(const char* keyword, const char* typeName, const char* suffix,
                                         double& value) const = 0;
    // The search envelope of `keyword` (directive "_SEARCH_ENVELOPE"): four
    // numbers in the order minimum x, minimum y, maximum x, maximum y.
    virtual int32_t fetchEnvelopeDirective(const char* keyword, const char* typeName,
                                           double envelope[4]) const = 0;
    // A whole keyword such as "ARCGIS_COMPATIBILITY", without prefix.
    virtual int32_t fetchKeywordValue(const char* keyword, IORXString& value) const = 0;
    // Definition lines: startLineIteration rewinds; nextLineWithKeyword
    // delivers the next line whose first word is `keyword` (entry 0 the
    // keyword, entry 1 the feature type, then the words) and answers 0 after
    // the last one.
    virtual void startLineIteration() = 0;
    virtual int32_t nextLineWithKeyword(const char* keyword, IORXStringArray& line) = 0;
    // The next line of any keyword, as its words.
    virtual int32_t nextLine(IORXStringArray& line) = 0;
    // A whole keyword's value split into words, as fetchDirectiveList.
    virtual int32_t fetchKeywordList(const char* keyword, IORXStringArray& words) const = 0;
    // Adds (or, being later, overrides) a directive line `name value`.
    virtual void addDirective(const char* name, const char* value) = 0;
    // Number of lines held.
    virtual uint32_t lineCount() const = 0;
    // The feature types a reader is to read.  Mode "FETCH_IDS_ONLY": the
    // words of the directive "_IDS" (from the reader parameters' "IDS" pair
    // when the parameters hold one); mode "FETCH_IDS_AND_DEFS": those, then
    // the feature type of every `keyword` + "_DEF" line not yet listed.
    virtual int32_t fetchFeatureTypes(const char* keyword, const char* typeName,
                                      const IORXStringArray& readerParams, const char* mode,
                                      IORXStringArray& featureTypes) = 0;
};
