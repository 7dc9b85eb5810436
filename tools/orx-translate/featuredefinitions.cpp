#include "featuredefinitions.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hoststring.h"
#include "orx/iorxgeometry.h"
#include "orx/iorxgeometrycollections.h"
#include "orx/iorxmappingfile.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace orxtranslate {

namespace {

// The shortest text field a definition asks for.
constexpr std::size_t kMinimumTextWidth = 254;

// The names the reader gives what a writer is to keep.
constexpr const char* kMeasuresAttribute = "geodb_measures";
constexpr const char* kHasMeasuresSetting = "GEODB_HAS_MEASURES";
constexpr const char* kObjectIdNameSetting = "GEODB_OBJECT_ID_NAME";
constexpr const char* kCodedDomainType = "coded_domain(";
constexpr std::string_view kDescriptionSuffix = "_resolved";

// Whether `name` is the description attribute of one of `fields`.
bool isDescriptionOf(const std::string& name, const std::set<std::string>& fields)
{
    return name.size() > kDescriptionSuffix.size() && name.ends_with(kDescriptionSuffix) &&
           fields.count(name.substr(0, name.size() - kDescriptionSuffix.size())) > 0;
}

bool isUserAttribute(const std::string& name)
{
    return name.rfind("geodb_", 0) != 0 && name.rfind("orx_", 0) != 0 && name.find('{') == std::string::npos;
}

std::string typeText(const orxhost::AttributeValue& value)
{
    switch (value.type) {
    case kORXAttrInt8:
    case kORXAttrUInt8:
    case kORXAttrInt16:
    case kORXAttrBoolean: return "smallint";
    case kORXAttrUInt16:
    case kORXAttrInt32: return "integer";
    case kORXAttrUInt32:
    case kORXAttrInt64: return "bigint";
    // Wider integers have no field of their own: a double holds them up to
    // 2^53 exactly.
    case kORXAttrUInt64:
    case kORXAttrReal64: return "double";
    case kORXAttrReal32: return "float";
    case kORXAttrBinary: return "blob";
    default: return "char(" + std::to_string(std::max(kMinimumTextWidth, 2 * value.text.size())) + ")";
    }
}

// The class kind of a geometry object: every area kind makes a polygon
// class, every curve kind a polyline class, points and multipoints their
// own; a mixed aggregate goes by its first member.
std::string kindOfGeometry(const IORXGeometry& geometry)
{
    if (geometry.isOfKind(kORXTypeClassPoint))
        return "geodb_point";
    if (geometry.isOfKind(kORXTypeClassLine) || geometry.castTo(kORXMultiCurve))
        return "geodb_polyline";
    if (geometry.isOfKind(kORXTypeClassArea) || geometry.castTo(kORXMultiArea))
        return "geodb_polygon";
    if (geometry.castTo(kORXMultiPoint))
        return "geodb_multipoint";
    if (const auto* aggregate = static_cast<const IORXAggregate*>(geometry.castTo(kORXAggregate))) {
        const IORXGeometry* first = aggregate->partCount() > 0 ? aggregate->getPart(0) : nullptr;
        if (!first)
            return "geodb_table";
        const std::string member = kindOfGeometry(*first);
        return member == "geodb_point" ? "geodb_multipoint" : member;
    }
    return "geodb_table";
}

// The class kind of classic coordinates: a donut is an area, an aggregate
// goes by its first part.
std::string kindOfShape(const IORXFeature& feature)
{
    uint32_t type = feature.getGeometryType();
    bool aggregate = false;
    if (type == kORXFeatureAggregate) {
        const auto* host = dynamic_cast<const orxhost::HostFeature*>(&feature);
        if (!host || host->shape().parts.empty())
            return "geodb_table";
        type = host->shape().parts.front().type;
        aggregate = true;
    }
    switch (type) {
    case kORXFeaturePoint: return aggregate ? "geodb_multipoint" : "geodb_point";
    case kORXFeatureLine: return "geodb_polyline";
    case kORXFeatureArea:
    case kORXFeatureDonut: return "geodb_polygon";
    default: return "geodb_table";
    }
}

std::string kindOf(const IORXFeature& feature)
{
    orxhost::HostString type;
    if (feature.getAttribute("geodb_type", type) && type.length() > 0)
        return std::string(type.data(), type.length());
    const IORXGeometry* geometry = feature.getGeometryConst();
    return geometry ? kindOfGeometry(*geometry) : kindOfShape(feature);
}

// Whether the first feature's geometry carries measures of its own.
bool geometryHasMeasures(const IORXFeature& feature)
{
    const IORXGeometry* geometry = feature.getGeometryConst();
    return geometry && geometry->hasMeasures();
}

}  // namespace

FeatureDefinitions::FeatureDefinitions(IORXMappingFile& mapping, std::string keyword)
    : keyword_(std::move(keyword))
{
    const std::string key = keyword_ + "_DEF";
    mapping.startLineIteration();
    orxhost::HostStringArray line;
    while (mapping.nextLineWithKeyword(key.c_str(), line)) {
        if (line.count() > 1)
            defined_.insert(line.getElementText(1));
        line.clear();
    }
    mapping.startLineIteration();
}

bool FeatureDefinitions::startLine(const IORXFeature& feature, IORXStringArray& line)
{
    const char* typeName = feature.getFeatureType();
    const std::string_view given = typeName ? typeName : "";
    if (given == lastDefined_)
        return false;
    const std::string type(given);
    lastDefined_ = type;
    if (type.empty() || !defined_.insert(type).second)
        return false;
    line.clear();
    line.append((keyword_ + "_DEF").c_str());
    line.append(type.c_str());
    return true;
}

bool FeatureDefinitions::definitionFor(const IORXFeature& feature, IORXStringArray& line)
{
    if (!startLine(feature, line))
        return false;
    line.append("geodb_type");
    line.append(kindOf(feature).c_str());
    // Measures come as an attribute of their own: the class keeps them.
    orxhost::HostString measures;
    if (feature.getAttribute(kMeasuresAttribute, measures) || geometryHasMeasures(feature)) {
        line.append(kHasMeasuresSetting);
        line.append("yes");
    }

    const auto* host = dynamic_cast<const orxhost::HostFeature*>(&feature);
    orxhost::HostStringArray names;
    feature.getAttributeNames(names);
    std::set<std::string> present;
    for (uint32_t i = 0; i < names.count(); ++i)
        present.insert(names.getElementText(i));
    for (uint32_t i = 0; i < names.count(); ++i) {
        const std::string name = names.getElementText(i);
        const orxhost::AttributeValue* value = host ? host->find(name) : nullptr;
        if (!value || !isUserAttribute(name) || isDescriptionOf(name, present))
            continue;
        line.append(name.c_str());
        line.append(typeText(*value).c_str());
    }
    return true;
}

bool FeatureDefinitions::definitionFromSchema(const IORXFeature& schema, IORXStringArray& line)
{
    if (!startLine(schema, line))
        return false;
    orxhost::HostStringArray names;
    schema.getAttributeNames(names);
    std::vector<std::pair<std::string, std::string>> declared;
    std::string objectIdField;
    std::set<std::string> coded;
    for (uint32_t i = 0; i < names.count(); ++i) {
        const std::string name = names.getElementText(i);
        orxhost::HostString value;
        if (!schema.getAttribute(name.c_str(), value))
            continue;
        std::string type(value.data(), value.length());
        if (name == kObjectIdNameSetting)
            objectIdField = type;
        if (type.rfind(kCodedDomainType, 0) == 0)
            coded.insert(name);
        declared.emplace_back(name, std::move(type));
    }
    bool typed = false;
    for (const auto& [name, type] : declared) {
        // The writer makes the object-ID field itself, and the descriptions
        // of a coded field come from its domain.
        if (name == objectIdField || isDescriptionOf(name, coded))
            continue;
        // The schema lists the type's kinds as orx_geometry{}; the first one
        // is the kind the definition asks for.
        if (name.rfind("orx_geometry{", 0) == 0) {
            if (typed)
                continue;
            typed = true;
            line.append("geodb_type");
        } else {
            line.append(name.c_str());
        }
        line.append(type.c_str());
    }
    return true;
}

}  // namespace orxtranslate
