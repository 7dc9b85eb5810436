#include "annotation/geodbdimensionfeatureclass.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "dataset/geodbesriobjects.h"

#include "arcobjects/dimension.h"
#include "arcobjects/fields.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"

#include <utility>

GeodbDimensionFeatureClass::GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log,
                                                       const IORXString& whereClause,
                                                       GeodbReaderSettings* settings)
    : GeodbFeatureClass(tableName, log, kKindDimension, whereClause, settings)
{
}

GeodbDimensionFeatureClass::GeodbDimensionFeatureClass(IORXLogFile* log, const IORXString& featureTypeName,
                                                       ParameterDictionary* settingsDictionary,
                                                       std::shared_ptr<GeodbAttributeDefinitions> definition,
                                                       GeodbWriterSettings* settings)
    : GeodbFeatureClass(log, featureTypeName, settingsDictionary, std::move(definition), settings)
{
}

// After the object-ID and shape fields: the fields a dimension class keeps
// its features' properties and points in.
uint32_t GeodbDimensionFeatureClass::addSystemFields()
{
    if (GeodbFeatureClass::addSystemFields())
        return 1;
    if (!fieldsEdit_)
        throw com::ComError(E_POINTER);
    for (const auto& [name, type] : kDimensionFields) {
        com::Ptr<IFieldEdit> field = makeEsriObject<IFieldEdit>(CLSID_Field);
        if (!field)
            throw com::ComError(E_POINTER);
        (void)field->put_Type(type);  // AddField refuses a field it cannot take
        (void)field->put_Name(com::Bstr(name).get());
        if (HRESULT hr = fieldsEdit_->AddField(com::Ptr<IField>(field)); FAILED(hr)) {
            logNumberedMessage(log_, kORXError, kDimensionFieldsNotListed, tableName_.str(),
                               int64ToString(static_cast<int32_t>(hr)),
                               getComErrorTextOf(fieldsEdit_, IFieldsEdit::iid));
            return 1;
        }
    }
    return 0;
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

const char* GeodbDimensionFeatureClass::newClassInstanceClsid() const
{
    return kDimensionFeatureClsid;
}

const char* GeodbDimensionFeatureClass::newClassExtensionClsid() const
{
    return kDimensionExtensionClsid;
}

esriFeatureType GeodbDimensionFeatureClass::newClassFeatureType() const
{
    return esriFTDimension;
}
