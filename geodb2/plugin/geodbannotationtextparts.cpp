/*
 * Splits the annotation texts stored as attributes of one feature into name and value lists, then
 * rewrites that same feature as a point for a chosen part. The count sizes the vector that the
 * split fills, and the split must run before the first part is applied, because applying a part
 * overwrites attributes, coordinates and feature type in place.
 */
#include "plugin/geodbannotationtextparts.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "dataset/igeodbdataset.h"
#include "workspace/geodbreadingdatasets.h"
#include "workspace/geodbworkspace.h"

#include "orx/iorxfeature.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr const char* kClassName = "geodb_text_feat_class_name";
constexpr const char* kListPrefix = "geodb_text{";
// Must stay equal to the length of kListPrefix, since both the prefix comparison and the start of
// the index digits depend on it.
constexpr size_t kListPrefixLength = 11;
constexpr int32_t kDumpListEntries = 20;
constexpr uint32_t kPointGeometry = 1;

// "geodb_text{", digits, "}" and one more character begin the name.
bool isTextPartAttribute(const std::string& name)
{
    if (name.compare(0, kListPrefixLength, kListPrefix) != 0)
        return false;
    size_t at = kListPrefixLength;
    while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
        ++at;
    // For "geodb_text{12}.size" the scan stops at 13, on the brace, and the name passes.
    // "geodb_text{}.size" fails for want of a digit, and "geodb_text{3}" because nothing follows
    // the brace.
    return at > kListPrefixLength && at + 1 < name.size() && name[at] == '}';
}

}  // namespace

uint32_t countAnnotationTextParts(const IORXFeature& feature)
{
    // The plain attribute wins even when lists are present as well, so such a feature counts as
    // one text.
    if (feature.attributeExists(kClassName))
        return 1;
    ORXObsoleteStringArrayImp names;
    if (!feature.getListAttribute((std::string("geodb_text{}.") + kClassName).c_str(), names))
        return 0;
    return names.count();
}

uint32_t splitAnnotationText(IORXFeature& feature, IORXLogFile* log, std::vector<AnnotationTextPart>& parts)
{
    // With only plain attributes the single part stays empty, as the loop collects nothing but
    // list attributes; the feature then already carries the values itself.
    parts.assign(countAnnotationTextParts(feature), AnnotationTextPart());
    ORXObsoleteStringArrayImp names;
    feature.getAttributeNames(names);
    for (uint32_t i = 0; i < names.count(); ++i) {
        const std::string name(names.getElementText(i));
        if (!isTextPartAttribute(name))
            continue;
        const std::string index = name.substr(kListPrefixLength, name.find('}') - kListPrefixLength);
        uint32_t part = 0;
        // An index beyond the parts the class names has nowhere to go.
        if (!textToUInt(index.c_str(), part) || part >= parts.size()) {
            logNumberedMessage(log, kORXError, kTextPartIndexNotNumber, index, name);
            if (log)
                log->logFeature(feature, kORXError, kDumpListEntries);
            // Parts filled before the bad index are dropped, so a failed split never hands back
            // half a result.
            parts.clear();
            return 1;
        }
        ORXObsoleteStringImp value;
        feature.getAttribute(name.c_str(), value);
        // The name goes in before its value, which keeps names at even positions and values at odd
        // ones. "geodb_text{0}.size" is stored as "size".
        parts[part].append(name.substr(name.find('.') + 1).c_str());
        parts[part].append(value.str().c_str());
    }
    return 0;
}

uint32_t setAnnotationPartAttributes(const AnnotationTextPart& part, IORXFeature& feature,
                                     GeodbWorkspace& workspace)
{
    // The part's own link is not copied: the texts link to the feature.
    for (uint32_t i = 0; i + 1 < part.count(); i += 2) {
        // Adding 1 to i in the loop test, instead of subtracting from the unsigned count, keeps an
        // empty part from wrapping round.
        const std::string name(part.getElementText(i));
        if (name != "geodb_linked_feature_id")
            feature.setAttribute(name.c_str(), part.getElementText(i + 1));
    }
    // Read only after the copy above, so that a part's own class name replaces the one left by the
    // part before it.
    ORXObsoleteStringImp className;
    feature.getAttribute(kClassName, className);
    feature.setFeatureType(className.str().c_str());
    // A coordinate that the reads leave unset stays NaN and cannot pass for a real 0.
    double x = std::numeric_limits<double>::quiet_NaN(), y = x;
    feature.getAttributeReal("geodb_text_x_coord", x);
    feature.getAttributeReal("geodb_text_y_coord", y);
    feature.clearCoordinates();
    feature.addCoordinate(x, y, 0.0);
    feature.setGeometryType(kPointGeometry);
    // A geometry object the feature holds (its own shape, written already)
    // would be taken before the coordinates.
    if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools(); tools && feature.getGeometry())
        feature.setGeometry(tools->createPoint2D(x, y));
    IGeodbDataset* dataset = nullptr;
    bool ready = false;
    if (workspace.prepareDatasetForWriting(className, feature, dataset, ready, 0))
        return 1;
    // The kind has to be read before the dataset is deleted; only this flag is needed afterwards.
    const bool pro = dataset && dataset->getDatasetKind() == kKindProAnnotation;
    deleteDataset(dataset);
    feature.setAttribute("geodb_type", pro ? "geodb_pro_annotation" : "geodb_annotation");
    return 0;
}
