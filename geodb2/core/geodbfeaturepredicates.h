// Questions the writer and the writing code ask of a host feature before it
// is written: is it a relationship or metadata feature, does it take part in
// relationships, does it carry the text of an annotation to be linked to
// it, and are the parts of its geometry of one geometry type.  They read
// the feature's attributes and geometry only; nothing is logged or changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class IORXFeature;
class IORXGeometry;

// The feature's type name; empty when it has none.
std::string featureTypeText(const IORXFeature& feature);

// `geodb_type` is exactly geodb_relationship or geodb_attributed_relationship.
bool isRelationshipFeature(const IORXFeature& feature);
// The same of a `geodb_type` read already (empty when there is none).
bool isRelationshipType(std::string_view type);

// `geodb_type` is exactly geodb_metadata: the feature carries a dataset's
// metadata document, not a row.
bool isMetadataFeature(const IORXFeature& feature);

// `geodb_feature_has_relationships` holds a yes value; false when absent.
bool featureHasRelationships(const IORXFeature& feature);

// The feature is no annotation itself and carries annotation text, as the
// three attributes geodb_text_feat_class_name, geodb_text_x_coord and
// geodb_text_y_coord or as the lists "geodb_text{}." of the same members.
bool hasAnnotationTextParts(const IORXFeature& feature);

// Every part of the feature's classic shape has one geometry type (1 point,
// 2 line, 4 area; the donut type 8 counts as 4).  The first part's type goes
// to `type`; a shape without parts answers true and leaves `type` alone.
bool allPartsSameType(const IORXFeature& feature, uint32_t& type);

// The same for a geometry object: an aggregate walks its parts; any other
// geometry answers true with its own type (1 point, 4 area, 2 line, 0 for
// the null geometry and every other kind).
bool aggregatePartsSameType(const IORXGeometry& geometry, uint32_t& type);
