#include "core/geodbfeaturepredicates.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/geodbyesvalue.h"
#include "core/geodbtypekeywords.h"
#include "core/orxobsoletestringimp.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"

namespace {

constexpr const char* kTypeAttribute = "geodb_type";
constexpr const char* kUndefined = "geodb_undefined";
constexpr const char* kTextClass = "geodb_text_feat_class_name";
constexpr const char* kTextX = "geodb_text_x_coord";
constexpr const char* kTextY = "geodb_text_y_coord";
// The first entry of a list of text parts, "geodb_text{}.".
constexpr const char* kTextFirstEntry = "geodb_text{0}.";

std::string typeKeyword(const IORXFeature& feature)
{
    ORXObsoleteStringImp value(kUndefined);
    feature.getAttribute(kTypeAttribute, value);
    return std::string(value.data(), value.length());
}

// Areas with and without holes are one type.
uint32_t comparable(uint32_t type)
{
    return type == kORXFeatureDonut ? kORXFeatureArea : type;
}

// Folds one more part's type into the walk; false at the first difference.
bool samePartType(uint32_t partType, bool& first, uint32_t& type)
{
    if (first) {
        type = partType;
        first = false;
        return true;
    }
    return comparable(partType) == comparable(type);
}

}  // namespace

std::string featureTypeText(const IORXFeature& feature)
{
    const char* type = feature.getFeatureType();
    return type ? type : "";
}

bool isRelationshipFeature(const IORXFeature& feature)
{
    ORXObsoleteStringImp value;
    return feature.getAttribute(kTypeAttribute, value) && isRelationshipType(value.view());
}

bool isRelationshipType(std::string_view type)
{
    return type == kw::geodb_relationship || type == kw::geodb_attributed_relationship;
}

bool isMetadataFeature(const IORXFeature& feature)
{
    ORXObsoleteStringImp value;
    return feature.getAttribute(kTypeAttribute, value) &&
           std::string(value.data(), value.length()) == kw::geodb_metadata;
}

bool featureHasRelationships(const IORXFeature& feature)
{
    // Asked of every row written, which mostly has no such attribute: that
    // is found out without a text to read it into.
    constexpr const char* kName = "geodb_feature_has_relationships";
    if (!feature.attributeExists(kName))
        return false;
    ORXObsoleteStringImp value;
    return feature.getAttribute(kName, value) &&
           gdbStringHoldsYesValue(std::string(value.data(), value.length()));
}

bool hasAnnotationTextParts(const IORXFeature& feature)
{
    // Most features written carry no text parts: the parts are looked for
    // before the type, which only rules out features that carry them.  A
    // list is there when its first entry is: asked of each list, that is a
    // lookup without a list made.
    static const std::string kFirstEntries[] = {std::string(kTextFirstEntry) + kTextClass,
                                                std::string(kTextFirstEntry) + kTextX,
                                                std::string(kTextFirstEntry) + kTextY};
    double x = 0.0, y = 0.0;
    bool parts = feature.attributeExists(kTextClass) && feature.getAttributeReal(kTextX, x) &&
                 feature.getAttributeReal(kTextY, y);
    if (!parts)
        parts = std::all_of(std::begin(kFirstEntries), std::end(kFirstEntries),
                            [&](const std::string& entry) { return feature.attributeExists(entry.c_str()); });
    if (!parts)
        return false;
    const std::string type = typeKeyword(feature);
    return type != kw::geodb_annotation && type != kw::geodb_pro_annotation;
}

bool allPartsSameType(const IORXFeature& feature, uint32_t& type)
{
    IORXCoordinateList* parts = feature.getCoordinateList(1, 0);
    if (!parts)
        return true;
    bool same = true;
    bool first = true;
    for (; same && parts->hasCoordinates(); parts->nextPart())
        same = samePartType(parts->partGeometryType(), first, type);
    feature.releaseCoordinateList(parts);
    return same;
}

bool aggregatePartsSameType(const IORXGeometry& geometry, uint32_t& type)
{
    if (geometry.isOfKind(kORXTypeClassAggregate)) {
        auto* aggregate =
            static_cast<IORXAggregate*>(const_cast<IORXGeometry&>(geometry).castTo(kORXAggregate));
        if (!aggregate)
            return true;
        IORXPartIterator* parts = aggregate->createPartIterator();
        bool same = true;
        bool first = true;
        while (same) {
            IORXGeometry* part = parts->next();
            if (!part)
                break;
            same = samePartType(part->getTypeCode(), first, type);
        }
        aggregate->destroyPartIterator(parts);
        return same;
    }
    if (geometry.isOfKind(kORXTypeClassPoint)) {
        type = kORXFeaturePoint;
    } else if (geometry.isOfKind(kORXTypeClassUntyped)) {
        type = kORXFeatureNone;
    } else if (geometry.isOfKind(kORXTypeClassArea)) {
        type = kORXFeatureArea;
    } else if (geometry.isOfKind(kORXTypeClassLine)) {
        type = kORXFeatureLine;
    } else {
        type = kORXFeatureNone;
    }
    return true;
}
