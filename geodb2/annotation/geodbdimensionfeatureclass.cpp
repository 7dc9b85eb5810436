#include "annotation/geodbdimensionfeatureclass.h"

#include "core/geodbformattypes.h"
#include "core/orxobsoletestringimp.h"

#include "orx/iorxfeature.h"

GeodbDimensionFeatureClass::GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log,
                                                       const IORXString& whereClause,
                                                       GeodbReaderSettings* settings)
    : GeodbFeatureClass(tableName, log, kKindDimension, whereClause, settings)
{
}

uint32_t GeodbDimensionFeatureClass::setGeometryListAttribute(IORXFeature& feature, uint32_t& supported)
{
    ORXObsoleteStringArrayImp list;
    list.append("orx_point");
    feature.setListAttribute("orx_geometry", list);
    supported = 1;
    return 0;
}

uint32_t GeodbDimensionFeatureClass::getGeometryKeyword(std::string& keyword, uint32_t& supported)
{
    keyword = "geodb_dimension";
    supported = 1;
    return 0;
}
