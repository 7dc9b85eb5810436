// The annotation texts a host feature of an ordinary class carries, as
// the plain text attributes (one text) or as the lists geodb_text{N}.
// (several): each becomes a text part, and the writer turns the feature,
// part by part, into a point feature of the part's annotation class.
#pragma once

#include "core/orxobsoletestringimp.h"

#include <cstdint>
#include <vector>

class GeodbWorkspace;
class IORXFeature;
class IORXLogFile;

// Name and value pairs, in order, of the attributes of one text, their
// geodb_text{N}. prefix removed.
using AnnotationTextPart = ORXObsoleteStringArrayImp;

// 1 with the plain class name attribute, else the entries of the list of
// class names (0 without it).
uint32_t countAnnotationTextParts(const IORXFeature& feature);

// The text parts of the feature; 1 (after 402016 and a dump of the
// feature) when a list attribute's index is no number or names no part.
[[nodiscard]] uint32_t splitAnnotationText(IORXFeature& feature, IORXLogFile* log,
                                           std::vector<AnnotationTextPart>& parts);

// Turns the feature into the part's annotation point: its attributes, the
// class as feature type, the point at the text coordinates and the type of
// the class; 1 when the class cannot be prepared for writing.
[[nodiscard]] uint32_t setAnnotationPartAttributes(const AnnotationTextPart& part, IORXFeature& feature,
                                                   GeodbWorkspace& workspace);
