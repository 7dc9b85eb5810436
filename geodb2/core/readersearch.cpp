/*
 * Parses the texts of a spatial search into ReaderSearchSettings and manages the search feature
 * held there. Method and order words are upper-cased and looked up in small tables, and the
 * parsers answer 0 or 1. The feature is created and destroyed through the session;
 * searchFeatureGiven, not the pointer, tells whether it is complete, because a failed parse can
 * leave a partly built feature behind. parseSearchRelationship works on the text its caller has
 * already placed in the settings.
 */
#include "core/readersearch.h"

#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"

#include <cctype>
#include <initializer_list>
#include <utility>
#include <string_view>
#include <vector>

namespace {

void logBare(IORXLogFile* log, uint32_t number, int32_t severity)
{
    if (log)
        log->logMessageNum(number, severity);
}

struct NamedCode {
    const char* name;
    uint32_t code;
};

// The empty name makes an absent directive select the default. Names must be written in upper case
// here, because parseCode upper-cases the value before comparing.
constexpr NamedCode kSearchMethods[] = {
    {"", kRelationIntersects},
    {"GEODB_INTERSECTS", kRelationIntersects},
    {"GEODB_ENVELOPE_INTERSECTS", kRelationEnvelopeIntersects},
    {"GEODB_TOUCHES", kRelationTouches},
    {"GEODB_OVERLAPS", kRelationOverlaps},
    {"GEODB_CROSSES", kRelationCrosses},
    {"GEODB_WITHIN", kRelationWithin},
    {"GEODB_CONTAINS", kRelationContains},
    {"GEODB_IDENTICAL", kRelationIdentical},
    {"GEODB_USER_DEFINED", kRelationUserDefined},
};

constexpr NamedCode kSearchOrders[] = {
    {"", kOrderSpatialFirst},
    {"SPATIAL_FIRST", kOrderSpatialFirst},
    {"ATTRIBUTE_FIRST", kOrderAttributeFirst},
};

// The code of the upper-cased word; 1 after the message `unknown`, which
// names the word.
template <std::size_t N>
uint32_t parseCode(IORXLogFile* log, std::string value, const NamedCode (&table)[N], uint32_t unknown,
                   uint32_t& code)
{
    upperCaseInPlace(value);
    // The whole word must match; blanks are not trimmed. When nothing matches, code keeps its
    // earlier value.
    for (const NamedCode& entry : table)
        if (value == entry.name) {
            code = entry.code;
            return 0;
        }
    logMessageWithParams(log, kORXError, unknown, {value});
    return 1;
}

}  // namespace

// Resets only the envelope and the feature; search method, order and relation matrix stay as they
// are. The pointer is cleared after destruction so that a second call does not destroy the feature
// again.
void ReaderSearchSettings::clearSpatialConstraint(IORXSession* session)
{
    envelopeGiven = false;
    for (double& d : envelope)
        d = 0.0;
    searchFeatureGiven = false;
    if (searchFeature && session)
        session->destroyFeature(searchFeature);
    searchFeature = nullptr;
}

void splitIntoWords(IORXStringArray& list)
{
    // The words are copied into strings of their own because the entries are views into the list,
    // which is cleared before it is refilled.
    std::vector<std::string> words;
    for (uint32_t i = 0; i < list.count(); ++i) {
        const std::string_view entry = list.getElementText(i);
        std::size_t pos = 0;
        while (pos < entry.size()) {
            while (pos < entry.size() && entry[pos] == ' ')
                ++pos;
            const std::size_t start = pos;
            while (pos < entry.size() && entry[pos] != ' ')
                ++pos;
            // Trailing blanks end the scan with pos equal to start, so "1 2 " gives two words and
            // no empty third. Only the blank separates; a tab stays part of a word.
            if (pos > start)
                words.emplace_back(entry.substr(start, pos - start));
        }
    }
    list.clear();
    for (const std::string& w : words)
        list.append(w.c_str());
}

uint32_t parseSearchFeature(IORXLogFile* log, IORXSession* session, const IORXStringArray& numbers,
                            ReaderSearchSettings& search)
{
    const uint32_t n = numbers.count();
    // Checked before anything is created, so an odd count leaves an earlier feature in place but
    // no longer marked as given.
    if (n % 2 != 0) {
        logMessageWithParams(log, kORXError, kOddSearchCoordinates, {std::to_string(n)});
        search.searchFeatureGiven = false;
        return 1;
    }
    if (!session) {
        search.searchFeatureGiven = false;
        return 1;
    }
    // The settings hold one feature at a time; the earlier one is destroyed here, before its
    // pointer is overwritten.
    if (search.searchFeature)
        session->destroyFeature(search.searchFeature);
    search.searchFeature = session->createFeature();
    if (!search.searchFeature) {
        search.searchFeatureGiven = false;
        return 1;
    }

    std::vector<double> xs, ys;
    xs.reserve(n / 2);
    ys.reserve(n / 2);
    // Even positions are x and odd ones y: 1 2 3 4 gives xs 1, 3 and ys 2, 4.
    for (uint32_t i = 0; i < n; ++i) {
        const char* text = numbers.getElementText(i);
        double value = 0.0;
        if (!textToDouble(text, value)) {
            logMessageWithParams(log, kORXError, kBadSearchCoordinate, {text});
            // The new feature stays in the settings without coordinates; the next parse or
            // clearSpatialConstraint destroys it.
            search.searchFeatureGiven = false;
            return 1;
        }
        (i % 2 == 0 ? xs : ys).push_back(value);
    }
    if (!xs.empty())
        search.searchFeature->addCoordinates(static_cast<uint32_t>(xs.size()), xs.data(), ys.data(), nullptr);

    // The end points are compared exactly, without a tolerance, so a ring whose last pair differs
    // slightly becomes a line.
    const bool closed = !xs.empty() && xs.front() == xs.back() && ys.front() == ys.back();
    // n counts numbers, not pairs. 0 0 4 0 4 4 0 0 has eight and closes, so it is an area; 0 0 4 0
    // 0 0 also closes but has only six, so it is a line.
    if (n == 2) {
        search.searchFeature->setGeometryType(kORXFeaturePoint);
        logBare(log, kSearchFeaturePoint, kORXInform);
    } else if (n >= 8 && closed) {
        search.searchFeature->setGeometryType(kORXFeatureArea);
        logBare(log, kSearchFeaturePolygon, kORXInform);
    } else {
        search.searchFeature->setGeometryType(kORXFeatureLine);
        logBare(log, kSearchFeatureLine, kORXInform);
    }
    search.searchFeatureGiven = true;
    return 0;
}

uint32_t parseSearchMethod(IORXLogFile* log, std::string value, ReaderSearchSettings& search)
{
    return parseCode(log, std::move(value), kSearchMethods, kUnknownSearchMethod, search.searchMethod);
}

uint32_t parseSearchOrder(IORXLogFile* log, std::string value, ReaderSearchSettings& search)
{
    return parseCode(log, std::move(value), kSearchOrders, kUnknownSearchOrder, search.searchOrder);
}

uint32_t parseSearchRelationship(IORXLogFile* log, ReaderSearchSettings& search)
{
    // Works on a copy, so a refused text stays in the settings as it was given.
    std::string text = search.searchRelationship.str();
    if (text.empty()) {
        logBare(log, kRelationMissing, kORXError);
        return 1;
    }
    if (text.size() != 9) {
        logMessageWithParams(log, kORXError, kRelationLength, {std::to_string(text.size()), "9"});
        return 1;
    }
    // Upper-casing comes before the check, so t*f**f*** is accepted and stored as T*F**F***.
    upperCaseInPlace(text);
    for (char c : text)
        if (c != 'T' && c != 'F' && c != '*') {
            logMessageWithParams(log, kORXError, kRelationCharacter, {text, "T", "F", "*"});
            return 1;
        }
    search.searchRelationship = ORXObsoleteStringImp(text);
    return 0;
}

std::string& upperCaseCopy(std::string& out, const char* text)
{
    // A null text is treated as empty.
    out = text ? text : "";
    upperCaseInPlace(out);
    return out;
}

void upperCaseInPlace(std::string& text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
