/*
 * Creates dimension feature classes in a geodatabase and readies them for use. create() builds the
 * field list, asks the feature dataset or else the workspace for the class, and passes control to
 * afterCreate(), which fills in the class extension before the base class finishes.
 * addSystemFields() extends the list in fieldsEdit_ with the fields that the dimension class
 * description asks for, and featureClass_ carries the new class from creation into set-up. A
 * missing COM object is thrown as com::ComError, whereas a refused creation or property is logged
 * and returned as a status.
 */
#include "annotation/geodbdimensionfeatureclass.h"
#include "annotation/geodbannotationproperty.h"

#include "core/comresult.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/superstring.h"
#include "dataset/geodbesriobjects.h"

#include "arcobjects/dimension.h"
#include "arcobjects/dataset.h"
#include "arcobjects/esrienums.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
#include "arcobjects/fields.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"

#include <utility>

namespace {

constexpr double kNewDimensionReferenceScale = 1.0;

}  // namespace

GeodbDimensionFeatureClass::GeodbDimensionFeatureClass(const IORXString& tableName, IORXLogFile* log,
                                                       const IORXString& whereClause,
                                                       GeodbReaderSettings* settings)
    : GeodbFeatureClass(tableName, log, kKindDimension, whereClause, settings)
{
}

uint32_t GeodbDimensionFeatureClass::create()
{
    if (createFieldList())
        return 1;
    // CreateFeatureClass() takes its class identifiers as UID objects, so each identifier text is
    // wrapped in one here.
    auto uid = [](const char* text) {
        com::Ptr<IUID> made = makeEsriObject<IUID>(CLSID_UID);
        if (!made)
            throw com::ComError(E_POINTER);
        (void)made->put_Value(com::Variant(wyn::ex::UString(text).utf16()));  // a valid identifier text
        return made;
    };
    // The instance class stands behind each row and the extension class behind the feature class
    // as a whole. setUpDimensionExtension() later asks the created class for that extension.
    com::Ptr<IUID> instance = uid(newClassInstanceClsid()), extension = uid(newClassExtensionClsid());
    const ORXObsoleteStringImp keyword = getConfigurationKeyword();
    const ORXObsoleteStringImp shapeName(getShapeFieldName());
    const SuperString name(tableName_.str());
    // Drops a class held from before, so that a failed creation cannot leave an old one in the
    // member.
    featureClass_ = nullptr;
    HRESULT hr = S_OK;
    // Remembers which container was asked, because the error text below is fetched from the object
    // that refused the call.
    com::Ptr<IUnknown> creator;
    // A class inside a feature dataset has to be created through that dataset, whose spatial
    // reference it shares; a standalone class comes from the workspace.
    if (featureDataset_) {
        creator = com::Ptr<IUnknown>(featureDataset_);
        hr = featureDataset_->CreateFeatureClass(
            name.bstr(), com::Ptr<IFields>(fieldsEdit_), instance, extension, newClassFeatureType(),
            SuperString(shapeName.str()).bstr(), SuperString(keyword.str()).bstr(), &featureClass_);
    } else {
        if (!workspace_)
            throw com::ComError(E_POINTER);
        creator = com::Ptr<IUnknown>(workspace_);
        hr = workspace_->CreateFeatureClass(name.bstr(), com::Ptr<IFields>(fieldsEdit_), instance, extension,
                                            newClassFeatureType(), SuperString(shapeName.str()).bstr(),
                                            SuperString(keyword.str()).bstr(), &featureClass_);
    }
    // The interface is chosen by the same test as the container above, so that object and
    // interface id belong to the call that failed.
    if (FAILED(hr))
        return logNumberedMessage(
            log_, kORXError, kDimensionClassNotCreated, tableName_.str(), hresultText(hr),
            getComErrorTextOf(creator, featureDataset_ ? IFeatureDataset::iid : IFeatureWorkspace::iid));
    return afterCreate();
}

// The fields of a new class: the object id and shape, then what the
// dimension class description requires besides them.
uint32_t GeodbDimensionFeatureClass::addSystemFields()
{
    // The base fields come first, since addRequiredFields() skips the object id and shape on the
    // understanding that they are already listed.
    if (GeodbFeatureClass::addSystemFields())
        return 1;
    com::Ptr<IObjectClassDescription> description =
        makeEsriObject<IObjectClassDescription>(CLSID_DimensionClassDescription);
    if (!description)
        throw com::ComError(E_POINTER);
    com::Ptr<IFields> required;
    // A success code without a list counts as a failure too, as addRequiredFields() would have
    // nothing to walk through.
    if (HRESULT hr = description->get_RequiredFields(&required); FAILED(hr) || !required) {
        logNumberedMessage(log_, kORXError, kDimensionFieldsNotListed, tableName_.str(), hresultText(hr),
                           getComErrorTextOf(fieldsEdit_, IFieldsEdit::iid));
        return 1;
    }
    return addRequiredFields(required);
}

// The class has its object-ID and shape fields already.
uint32_t GeodbDimensionFeatureClass::addRequiredFields(com::Ptr<IFields> required)
{
    // The missing fields are gathered in a list of their own, so that addFields() gets them in one
    // call and the description's list stays as it was.
    com::Ptr<IFieldsEdit> rest = makeEsriObject<IFieldsEdit>(CLSID_Fields);
    if (!rest)
        throw com::ComError(E_POINTER);
    LONG count = 0;
    (void)required->get_FieldCount(&count);  // an empty list has nothing to add
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        esriFieldType type = esriFieldTypeString;
        if (FAILED(required->get_Field(i, &field)) || !field || FAILED(field->get_Type(&type)))
            throw com::ComError(E_POINTER);
        // Adding these again would list them twice. From required fields of the types OID,
        // Geometry, Integer and Double, only the last two reach the new list.
        if (type == esriFieldTypeOID || type == esriFieldTypeGeometry)
            continue;
        // The first refused field ends the work. What was gathered so far sits only in the local
        // list, so this function has not touched fieldsEdit_ by then.
        if (HRESULT hr = rest->AddField(field); FAILED(hr)) {
            logNumberedMessage(log_, kORXError, kDimensionFieldsNotListed, tableName_.str(), hresultText(hr),
                               getComErrorTextOf(rest, IFieldsEdit::iid));
            return 1;
        }
    }
    return addFields(com::Ptr<IFields>(rest));
}

// Does not call the base version directly: setUpDimensionExtension() does so at its end, once the
// extension is complete.
uint32_t GeodbDimensionFeatureClass::afterCreate()
{
    return setUpDimensionExtension(featureClass_);
}

// Puts the table name and the kind of dataset into the message. The object and interface id must
// be those of the call that returned hr, because the COM error text is looked up by that pair.
uint32_t GeodbDimensionFeatureClass::reportPropertyError(const char* verb, const char* property,
                                                         const char* interfaceName, HRESULT hr,
                                                         IUnknown* object, REFIID iid)
{
    return reportAnnotationProperty(log_, verb, property, interfaceName, "dimension feature class",
                                    tableName_.str(), hr, getComErrorTextOf(object, iid));
}

// A new class gets the "Default" style and a reference scale of 1 in
// decimal degrees.  A class whose set-up fails is deleted again, so that
// the next run does not take it for a finished one.
uint32_t GeodbDimensionFeatureClass::setUpDimensionExtension(com::Ptr<IFeatureClass> created)
{
    // Done before the first step that can fail, so that each discardCreatedClass() below runs with
    // the class already bound.
    bindCreatedClass(created);
    com::Ptr<IUnknown> unknown;
    if (HRESULT hr = com::Ptr<IClass>(created)->get_Extension(&unknown); FAILED(hr)) {
        logNumberedMessage(log_, kORXError, kDimensionExtensionUnread, tableName_.str(), hresultText(hr),
                           getComErrorTextOf(created, IClass::iid));
        return discardCreatedClass(kDimensionExtensionUnread);
    }
    com::Ptr<IDimensionClassExtension> extension;
    if (unknown) {
        // An extension of another kind answers E_NOINTERFACE and falls through to the logged
        // branch below, as does a class without an extension. Other failure codes are thrown.
        const HRESULT hr = unknown.QueryInterface(IDimensionClassExtension::iid, &extension);
        if (FAILED(hr) && hr != E_NOINTERFACE)
            throw com::ComError(hr);
    }
    if (!extension) {
        logNumberedMessage(log_, kORXError, kInterfaceMissing, "IUnknown", "IDimensionClassExtension");
        // The message number doubles as the status handed on.
        return discardCreatedClass(kInterfaceMissing);
    }
    // addDefaultStyle() has already logged the failures it returns, so only the clean-up remains
    // here.
    if (const uint32_t status = addDefaultStyle(extension))
        return discardCreatedClass(status);
    if (HRESULT hr = extension->put_ReferenceScale(kNewDimensionReferenceScale); FAILED(hr))
        return discardCreatedClass(reportPropertyError("put", "ReferenceScale", "IDimensionClassExtension",
                                                       hr, extension, IDimensionClassExtension::iid));
    if (HRESULT hr = extension->put_ReferenceScaleUnits(esriDecimalDegrees); FAILED(hr))
        return discardCreatedClass(reportPropertyError("put", "ReferenceScaleUnits",
                                                       "IDimensionClassExtension", hr, extension,
                                                       IDimensionClassExtension::iid));
    // The style and scale set above live in the extension object until this call saves them;
    // without it the geodatabase would not keep them.
    if (HRESULT hr = extension->UpdateProperties(); FAILED(hr)) {
        logNumberedMessage(log_, kORXError, kDimensionExtensionNotKept, tableName_.str(), hresultText(hr),
                           getComErrorTextOf(extension, IDimensionClassExtension::iid));
        return discardCreatedClass(kDimensionExtensionNotKept);
    }
    // Runs last, so that the base class finishes only a class that is not going to be discarded.
    return GeodbFeatureClass::afterCreate();
}

// Changes only the extension's collection in memory; the caller must still call
// UpdateProperties(). Returns 0 once the style is added.
uint32_t GeodbDimensionFeatureClass::addDefaultStyle(IDimensionClassExtension* extension)
{
    com::Ptr<IDimensionStyles> styles;
    if (HRESULT hr = extension->get_DimensionStyles(&styles); FAILED(hr))
        return reportPropertyError("get", "DimensionStyles", "IDimensionClassExtension", hr, extension,
                                   IDimensionClassExtension::iid);
    com::Ptr<IDimensionStyle> style = makeEsriObject<IDimensionStyle>(CLSID_DimensionStyle);
    if (!styles || !style)
        throw com::ComError(E_POINTER);
    // The style gets its name before it joins the collection, so that no nameless style is added
    // if this call fails.
    if (HRESULT hr = style->put_Name(com::Bstr(u"Default").get()); FAILED(hr))
        return reportPropertyError("put", "Name", "IDimensionStyle", hr, style, IDimensionStyle::iid);
    if (HRESULT hr = styles->AddStyle(style); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kDimensionStyleNotAdded, tableName_.str(), hresultText(hr),
                                  getComErrorTextOf(styles, IDimensionStyles::iid));
    return 0;
}

uint32_t GeodbDimensionFeatureClass::getGeometryKeyword(std::string& keyword, bool& supported)
{
    keyword = "geodb_dimension";
    supported = true;
    return 0;
}

// This and the next two functions supply create() with what sets a dimension class apart: row
// class, extension class and feature type. The three have to agree with each other.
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
