// The reader's spatial search settings and their parsers: the search
// envelope or search feature, the spatial relation (search method), the
// relation matrix of a user-defined relation and the search order, with the
// word splitting that list directives share.  The reader's table loop turns
// them into the spatial filter of each query.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"

#include <cstdint>
#include <string>

class IORXFeature;
class IORXLogFile;
class IORXSession;
class IORXStringArray;

// Spatial relation codes of the search method.
enum SpatialRelation : uint32_t {
    kRelationNone = 0,
    kRelationIntersects = 1,
    kRelationEnvelopeIntersects = 2,
    kRelationTouches = 3,
    kRelationOverlaps = 4,
    kRelationCrosses = 5,
    kRelationWithin = 6,
    kRelationContains = 7,
    kRelationIdentical = 10,
    kRelationUserDefined = 11,
};

enum SearchOrder : uint32_t {
    kOrderSpatialFirst = 1,
    kOrderAttributeFirst = 2,
};

struct ReaderSearchSettings {
    bool envelopeGiven = false;
    // Minimum x, minimum y, maximum x, maximum y.
    double envelope[4] = {0.0, 0.0, 0.0, 0.0};
    bool searchFeatureGiven = false;
    // Made and destroyed through the host session.
    IORXFeature* searchFeature = nullptr;
    uint32_t searchMethod = kRelationNone;
    uint32_t searchOrder = kOrderSpatialFirst;
    ORXObsoleteStringImp searchRelationship;

    // Forgets the envelope and the search feature (destroying it).
    void clearSpatialConstraint(IORXSession* session);
};

// Replaces the list by the blank-separated words of all its entries.
void splitIntoWords(IORXStringArray& list);

// Builds the search feature from x1 y1 x2 y2 ... texts: a point for one
// pair, a polygon for four or more pairs whose first and last are equal,
// otherwise a line.  0 on success; 1 after 901710 or 901711.
[[nodiscard]] uint32_t parseSearchFeature(IORXLogFile* log, IORXSession* session,
                                          const IORXStringArray& numbers, ReaderSearchSettings& search);
// Both compare the upper-cased value; empty selects the default.  0 on
// success; 1 after 901712 or 901717.
[[nodiscard]] uint32_t parseSearchMethod(IORXLogFile* log, std::string value, ReaderSearchSettings& search);
[[nodiscard]] uint32_t parseSearchOrder(IORXLogFile* log, std::string value, ReaderSearchSettings& search);
// Checks the relation text of a user-defined relation (nine of T, F and *,
// any case) and stores it upper-cased.  0 on success; 1 after 901714,
// 901715 or 901716.
[[nodiscard]] uint32_t parseSearchRelationship(IORXLogFile* log, ReaderSearchSettings& search);

// Byte-wise upper-casing with the C run time.
std::string& upperCaseCopy(std::string& out, const char* text);
void upperCaseInPlace(std::string& text);
