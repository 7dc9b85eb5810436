/*
 * Sets up the record's two text-keyed dictionaries with their hash and equality functions, and
 * answers which attribute names are recorded for a feature type.
 */
#include "core/readersettings.h"

GeodbReaderSettings::GeodbReaderSettings(IORXLogFile* log)
    : GeodbCommonSettings(log), attributeNames(orxHashString, 16, orxEqualString),
      relationshipMap(orxHashString, 16, orxEqualString)
{
}

GeodbReaderSettings::~GeodbReaderSettings() = default;

bool GeodbReaderSettings::definedAttributes(const std::string& featureType,
                                            std::vector<std::string>& names) const
{
    const std::vector<std::string>* found = attributeNames.lookup(featureType);
    // names keeps its earlier content when nothing is recorded.
    if (!found)
        return false;
    names = *found;
    return true;
}
