// Creating a classic annotation feature class through the annotation-layer
// factory: the default symbol, its annotation class and the reference
// scale and units go with the creating call, the definition's fields are
// added to the new class one by one.
#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbannotationproperty.h"
#include "annotation/geodbtextsymbolbuilder.h"

#include "dataset/geodbesriobjects.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbutilitycenter.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "core/geodbspatialreference.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/fields.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/table.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/graphicslayer.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxsession.h"
#include "arcobjects/workspace.h"

#include <cmath>

namespace {

// A point is 1/72 inch and an inch is 0.0254 metres, which makes about 2834.65 points per metre.
constexpr double kPointsPerMetre = 72.0 / 0.0254;
constexpr const char* kReferenceScaleSetting = "GEODB_ANNO_REFERENCE_SCALE";
// A field the new class cannot take under its name: it is left out.
constexpr HRESULT kFieldNameInvalid = static_cast<HRESULT>(0x80040357);
constexpr HRESULT kFieldExists = static_cast<HRESULT>(0x80040654);

}  // namespace

uint32_t GeodbAnnotationFeatureClass_v9::defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace)
{
    // The base class has its turn first, and a failure there leaves the scale and the schema copy
    // untouched.
    if (GeodbAnnotationFeatureClass::defineForWriting(schema, workspace))
        return 1;
    takeReferenceScale(schema);
    // The default symbol is made from the schema when the class is created.
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session))
        return 1;
    // The deleter returns the feature to the session that made it, so that session has to outlive
    // the last owner of schema_.
    schema_ = std::shared_ptr<IORXFeature>(
        session->createFeature(), [session](IORXFeature* feature) { session->destroyFeature(feature); });
    if (!schema_)
        return 1;
    // create() works from this copy, so the caller's schema feature need not live on or stay
    // unchanged until then.
    schema.cloneInto(*schema_);
    return 0;
}

// The definition's GEODB_ANNO_REFERENCE_SCALE, else the schema's
// geodb_text_ref_scale, else 1.
void GeodbAnnotationFeatureClass_v9::takeReferenceScale(IORXFeature& schema)
{
    referenceScale_ = 1.0;
    std::string given;
    // A setting that is present and not empty decides alone. If it reads "abc", the scale becomes
    // 1 with a warning, even when the schema carries 5000; the schema is asked only when the
    // setting is missing or empty.
    if (settingsDictionary_ && lookupParameter(*settingsDictionary_, kReferenceScaleSetting, given) &&
        !given.empty()) {
        // Infinity and NaN are turned away as well, since the scale divides in
        // newClassPointsPerMapUnit and would spoil every text size. The reset to 1 below is needed
        // because the conversion writes straight into the member.
        if (!textToDouble(given, referenceScale_) || !std::isfinite(referenceScale_)) {
            logNumberedMessage(log_, kORXWarning, kReferenceScaleUnreadable, given, kReferenceScaleSetting,
                               tableName_.str());
            referenceScale_ = 1.0;
        }
        return;
    }
    // Stays 0 when the schema has no such attribute, so a missing scale and a scale of 0 both
    // leave the 1 set above.
    double scale = 0.0;
    schema.getAttributeReal64("geodb_text_ref_scale", scale);
    if (scale != 0.0 && std::isfinite(scale))
        referenceScale_ = scale;
}

uint32_t GeodbAnnotationFeatureClass_v9::addField(com::Ptr<IField> field)
{
    // Works on the class that already exists, so it can run only after the creating call. A
    // missing class or field is thrown, not returned.
    com::Ptr<IClass> created(featureClass_);
    if (!created || !field)
        throw com::ComError(E_POINTER);
    const HRESULT hr = created->AddField(field);
    if (SUCCEEDED(hr))
        return 0;
    com::Bstr name;
    (void)field->get_Name(name.out());  // only named in the message
    const std::string fieldName = SuperString(name.get()).stdString();
    // These two codes cost only the field: a warning is logged and the 0 lets the remaining fields
    // be added. Any other failure is an error, for which afterCreateFromLayer discards the class.
    if (hr == kFieldNameInvalid || hr == kFieldExists) {
        logNumberedMessage(log_, kORXWarning, kAnnotationFieldDropped, fieldName, "annotation feature class",
                           tableName_.str());
        return 0;
    }
    // The code is logged as a signed decimal number: E_FAIL, 0x80004005, appears as -2147467259.
    return logNumberedMessage(
        log_, kORXError, kAnnotationFieldNotAdded, fieldName, "annotation feature class", tableName_.str(),
        int64ToString(static_cast<int32_t>(hr)), getComErrorTextOf(created, IClass::iid));
}

// The units of the reference scale: the writer's annotation units when
// set, else the unit of the class's coordinate system.
uint32_t GeodbAnnotationFeatureClass_v9::referenceScaleUnits(LONG& units) const
{
    // A unit of 0 stands for "not set" and leads on to the coordinate system.
    if (writerSettings_ && writerSettings_->spatialDomain.annotationUnits != 0) {
        units = static_cast<LONG>(writerSettings_->spatialDomain.annotationUnits);
        return 0;
    }
    ORXObsoleteStringImp name;
    uint32_t code = 0;
    // The order matters: the null test guards the call for the name, and the name has to be there
    // before it can be turned into a code. Without a spatial reference there is no unit, and
    // buildScale fails.
    if (!geodbSpatialReference_ || geodbSpatialReference_->unitName(name) ||
        unitFromName(log_, name.str(), code))
        return 1;
    units = static_cast<LONG>(code);
    return 0;
}

double GeodbAnnotationFeatureClass_v9::newClassPointsPerMapUnit() const
{
    // Tells how many points on the page one map unit takes at the reference scale. With metres and
    // a scale of 1000 that is 2834.65 / 1000, about 2.83, so text 10 units high comes to about
    // 28.3 points. Without a spatial reference a unit counts as one metre.
    const double metres = geodbSpatialReference_ ? geodbSpatialReference_->metresPerUnit() : 1.0;
    return kPointsPerMetre * metres / referenceScale_;
}

uint32_t GeodbAnnotationFeatureClass_v9::reportPropertyError(const char* property, const char* interfaceName,
                                                             HRESULT hr)
{
    // The error text is asked of the workspace, whichever object refused the property, because the
    // object itself is not passed in.
    return reportAnnotationProperty(log_, "set", property, interfaceName, "annotation feature class",
                                    tableName_.str(), hr,
                                    getComErrorTextOf(workspace_, IFeatureWorkspace::iid));
}

// The default symbol of a new class comes from the schema feature, the
// way a written text's own symbol does; it is the symbol "Symbol1" of the
// collection, and the one annotation class draws with it.
uint32_t GeodbAnnotationFeatureClass_v9::buildDefaultSymbols(com::Ptr<ISymbolCollection>& symbols,
                                                             com::Ptr<IAnnotationClassCollection>& classes)
{
    // Needs the copy made by defineForWriting, which must have succeeded before.
    IORXFeature& schema = *schema_;
    std::u16string text;
    IORXGeometry* geometry = schema.getGeometry();
    const auto* hostText = geometry ? static_cast<const IORXText*>(geometry->castTo(kORXText)) : nullptr;
    // A text geometry supplies the string when the schema has one; otherwise the attribute does.
    const std::string lines = hostText ? hostText->getText() : textAttributeOr(schema, "geodb_text_string");
    text.assign(lines.begin(), lines.end());  // only its line feeds count
    // The scale is worked out from the definition, not read from a class, because the class does
    // not exist yet. The callback sends the builder's failures through this class's own message.
    GeodbTextSymbolBuilder builder(log_, tableName_.str(), newClassPointsPerMapUnit(),
                                   [this](const char* property, const char* interfaceName, HRESULT hr) {
                                       return reportPropertyError(property, interfaceName, hr);
                                   });
    com::Ptr<ITextSymbol> symbol;
    if (builder.buildTextSymbol(schema, text, symbol))
        return 1;
    double angle = 0.0, points = 0.0;
    // Only the presence of the point size matters here; its value is not used. With it the angle
    // stays 0, and without it the rotation comes from the text geometry or, failing that, from the
    // attribute.
    if (!schema.getAttributeReal64("geodb_font_point_size", points)) {
        if (hostText)
            angle = hostText->getRotation();
        else
            schema.getAttributeReal64("geodb_text_angle", angle);
    }
    if (HRESULT hr = symbol->put_Angle(angle); FAILED(hr))
        return reportPropertyError("Angle", "ITextSymbol", hr);
    symbols = makeEsriObject<ISymbolCollection>(CLSID_SymbolCollection);
    LONG symbolId = 0;
    // symbolId comes from the collection and is put on the annotation class below; that id is the
    // only link between the class and its symbol.
    if (!symbols || FAILED(symbols->AddSymbol(symbol, com::Bstr(u"Symbol1").get(), &symbolId)))
        return logNumberedMessage(log_, kORXError, kDefaultSymbolNotAdded, tableName_.str());
    classes = makeEsriObject<IAnnotationClassCollection>(CLSID_AnnotationClassCollection);
    com::Ptr<IAnnotationClassProperties> properties =
        makeEsriObject<IAnnotationClassProperties>(CLSID_AnnotationClassProperties);
    LONG classId = 0;
    // The chain stops at the first failure and has to keep its order: the collection gives out the
    // next class id before the properties can take it.
    if (!classes || !properties || FAILED(classes->get_NextClassID(&classId)) ||
        FAILED(properties->put_ClassID(classId)) || FAILED(properties->put_SymbolID(symbolId)) ||
        FAILED(properties->put_Name(com::Bstr(u"Default").get())))
        return logNumberedMessage(log_, kORXError, kAnnotationClassNotFilled, tableName_.str());
    if (FAILED(classes->Add(properties)))
        return logNumberedMessage(log_, kORXError, kAnnotationClassNotAdded, tableName_.str());
    return 0;
}

uint32_t GeodbAnnotationFeatureClass_v9::buildScale(com::Ptr<IGraphicsLayerScale>& scale)
{
    scale = makeEsriObject<IGraphicsLayerScale>(CLSID_GraphicsLayerScale);
    // The reference scale is a bare number without its units, so a unit that cannot be found stops
    // the creation.
    LONG units = 0;
    if (!scale || referenceScaleUnits(units))
        return 1;
    if (HRESULT hr = scale->put_ReferenceScale(referenceScale_); FAILED(hr))
        return reportPropertyError("ReferenceScale", "IGraphicsLayerScale", hr);
    if (HRESULT hr = scale->put_Units(units); FAILED(hr))
        return reportPropertyError("Units", "IGraphicsLayerScale", hr);
    return 0;
}

uint32_t GeodbAnnotationFeatureClass_v9::create()
{
    com::Ptr<ISymbolCollection> symbols;
    com::Ptr<IAnnotationClassCollection> classes;
    com::Ptr<IGraphicsLayerScale> scale;
    // Everything is prepared before the factory is called, so a failure here ends the run before
    // CreateAnnotationLayer.
    if (buildGeometryDef() || buildDefaultSymbols(symbols, classes) || buildScale(scale))
        return 1;
    com::Ptr<IAnnotationLayerFactory> factory =
        makeEsriObject<IAnnotationLayerFactory>(CLSID_GraphicsLayerFactory);
    if (!factory || !workspace_)
        throw com::ComError(E_POINTER);
    const ORXObsoleteStringImp keyword = getConfigurationKeyword();
    com::Ptr<IFeatureLayer> layer;
    // classes refers to its symbol by an id in symbols, so both collections have to go into the
    // same call.
    const HRESULT hr = factory->CreateAnnotationLayer(
        workspace_, featureDataset_, SuperString(tableName_.str()).bstr(), geometryDef_, nullptr, classes,
        scale, symbols, VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, nullptr,
        SuperString(keyword.str()).bstr(), &layer);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kAnnotationClassNotCreated, tableName_.str(),
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(workspace_, IFeatureWorkspace::iid));
    return afterCreateFromLayer(layer);
}

uint32_t GeodbAnnotationFeatureClass_v9::afterCreateFromLayer(com::Ptr<IFeatureLayer> layer)
{
    // The factory returns a layer, but only the feature class behind it is used from here on.
    com::Ptr<IFeatureClass> created;
    if (!layer || FAILED(layer->get_FeatureClass(&created)) || !created)
        return 1;
    // Has to come before the fields are added, because addField works on the bound featureClass_.
    bindCreatedClass(created);
    // A class without the fields its definition asked for is not left
    // behind.
    if (definition_ && addAttributeFields())
        return discardCreatedClass(1);
    // Read after the fields have been added, so that the list includes them.
    com::Ptr<IFields> fields;
    (void)created->get_Fields(&fields);  // a class always has its field list
    fieldsEdit_ = fields;
    return GeodbAnnotationFeatureClass::afterCreate();
}
