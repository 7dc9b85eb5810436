// Creating a classic annotation feature class: the definition's fields
// with the annotation fields, the annotation class id and extension, and
// the extension's reference scale and units.
#include "annotation/geodbannotationfeatureclass.h"

#include "dataset/geodbesriobjects.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/fields.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/table.h"
#include "arcobjects/esrisystem.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"

namespace {

constexpr LONG kMeters = 9;
constexpr LONG kDecimalDegrees = 11;

}  // namespace

GeodbAnnotationFeatureClass_v9::GeodbAnnotationFeatureClass_v9(
    IORXLogFile* log, const IORXString& featureTypeName, ParameterDictionary* settingsDictionary,
    std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings)
    : GeodbAnnotationFeatureClass(log, featureTypeName, settingsDictionary, std::move(definition), settings)
{
}

uint32_t GeodbAnnotationFeatureClass_v9::defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace)
{
    if (GeodbAnnotationFeatureClass::defineForWriting(schema, workspace))
        return 1;
    double scale = 0.0;
    if (schema.getAttributeReal64("geodb_text_ref_scale", scale) && scale > 0.0)
        referenceScale_ = scale;
    return 0;
}

uint32_t GeodbAnnotationFeatureClass_v9::addSystemFields()
{
    if (GeodbAnnotationFeatureClass::addSystemFields())
        return 1;
    const std::pair<const char16_t*, esriFieldType> fields[] = {{kAnnoFeatureIdField, esriFieldTypeInteger},
                                                                {kAnnoClassIdField, esriFieldTypeInteger},
                                                                {kAnnoSymbolIdField, esriFieldTypeInteger},
                                                                {kAnnoStatusField, esriFieldTypeSmallInteger},
                                                                {kAnnoElementField, esriFieldTypeBlob}};
    for (const auto& [name, type] : fields)
        if (addAnnotationField(name, type))
            return 1;
    return 0;
}

uint32_t GeodbAnnotationFeatureClass_v9::addAnnotationField(const char16_t* name, esriFieldType type)
{
    com::Ptr<IFieldEdit> field = makeEsriObject<IFieldEdit>(CLSID_Field);
    if (!field || !fieldsEdit_)
        throw com::ComError(E_POINTER);
    (void)field->put_Type(type);  // AddField refuses a field it cannot take
    (void)field->put_Name(com::Bstr(name).get());
    if (HRESULT hr = fieldsEdit_->AddField(com::Ptr<IField>(field)); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kFieldRefused, "annotation feature class",
                                  tableName_.str(), int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(fieldsEdit_, IFieldsEdit::iid));
    return 0;
}

// The units lengths of the class are in: degrees in a geographic system,
// metres otherwise.
LONG GeodbAnnotationFeatureClass_v9::referenceScaleUnits() const
{
    com::Ptr<ISpatialReference> reference = spatialReference();
    return com::Ptr<IGeographicCoordinateSystem>(reference) ? kDecimalDegrees : kMeters;
}

uint32_t GeodbAnnotationFeatureClass_v9::afterCreate()
{
    com::Ptr<IPropertySet> properties = makeEsriObject<IPropertySet>(CLSID_PropertySet);
    com::Ptr<IUID> extension = makeEsriObject<IUID>(CLSID_UID);
    com::Ptr<IClassSchemaEdit> schemaEdit(featureClass_);
    if (!properties || !extension || !schemaEdit)
        throw com::ComError(E_POINTER);
    const std::string clsidText(kAnnotationExtensionClsid);
    const std::u16string clsid(clsidText.begin(), clsidText.end());
    (void)extension->put_Value(com::Variant(std::u16string_view(clsid)));  // a valid identifier text
    HRESULT hr =
        properties->SetProperty(com::Bstr(kAnnoReferenceScaleProperty).get(), com::Variant(referenceScale_));
    if (SUCCEEDED(hr))
        hr = properties->SetProperty(com::Bstr(kAnnoReferenceScaleUnitsProperty).get(),
                                     com::Variant(static_cast<int32_t>(referenceScaleUnits())));
    if (SUCCEEDED(hr))
        hr = properties->SetProperty(com::Bstr(kAnnoSymbolsProperty).get(),
                                     com::Variant(std::u16string_view(u"[]")));
    if (SUCCEEDED(hr))
        hr = schemaEdit->AlterClassExtensionCLSID(extension, properties);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kDatasetNotCreated, "annotation feature class",
                                  tableName_.str(), int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorTextOf(featureClass_, IClassSchemaEdit::iid));
    return GeodbAnnotationFeatureClass::afterCreate();
}

const char* GeodbAnnotationFeatureClass_v9::newClassInstanceClsid() const
{
    return kAnnotationFeatureClsid;
}

const char* GeodbAnnotationFeatureClass_v9::newClassExtensionClsid() const
{
    return kAnnotationExtensionClsid;
}

esriFeatureType GeodbAnnotationFeatureClass_v9::newClassFeatureType() const
{
    return esriFTAnnotation;
}
