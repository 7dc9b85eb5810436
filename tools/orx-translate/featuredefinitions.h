// Definition lines made from features, as a host does for a writer when
// the mapping file defines no feature type of that name: the type's kind
// from its "geodb_type" or its geometry, and one attribute definition for
// each of its user attributes, typed from the attribute's value.
#pragma once

#include <set>
#include <string>

class IORXFeature;
class IORXMappingFile;
class IORXStringArray;

namespace orxtranslate {

class FeatureDefinitions {
public:
    // The feature types the mapping file already defines under the keyword.
    FeatureDefinitions(IORXMappingFile& mapping, std::string keyword);

    // True, with the definition line in `line`, the first time a feature of
    // a type without a definition comes by.
    bool definitionFor(const IORXFeature& feature, IORXStringArray& line);
    // True, with the definition line in `line`, for a schema feature of a
    // type without a definition: its attributes are the type's settings and
    // attribute types, as the source declares them.
    bool definitionFromSchema(const IORXFeature& schema, IORXStringArray& line);

private:
    // The keyword and the feature type, the first time the type comes by.
    bool startLine(const IORXFeature& feature, IORXStringArray& line);

    std::string keyword_;
    std::set<std::string> defined_;
    // The type of the last feature asked about once it is defined: features
    // come in runs of one type.
    std::string lastDefined_;
};

}  // namespace orxtranslate
