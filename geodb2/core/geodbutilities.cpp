/*
 * Helpers with two ways of failing: storing metadata logs an error with its location and returns
 * 1, while the table, field and enumeration helpers throw, so their callers need a handler. The
 * name functions build on each other: containsNormalizedName normalizes both sides, normalizing
 * adds the owner and then lower-cases, and the case conversion goes through Unicode.
 */
#include "core/geodbutilities.h"

#include "core/commonsettings.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"

#include "arcobjects/dataset.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fields.h"
#include "arcobjects/gdbxmlimport.h"
#include "arcobjects/table.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxstring.h"
#include "wyn/encoding.h"

#include <stdexcept>

namespace {

constexpr const char* kSource = "geodbutilities";

// Returns 1 so that a caller can log and leave in one statement. The line is a parameter because
// __LINE__ written in here would name this function and not the failing call.
uint32_t failed(IORXLogFile* log, const char* call, HRESULT hr, int line)
{
    logErrorWithLocation(log, comErrorMessage(call, hr), kSource, line);
    return 1;
}

std::string convertCase(const std::string& text, bool lower)
{
    // Changing case byte by byte would miss accented letters and could damage multi-byte
    // characters, hence the detour through a Unicode string.
    const wyn::ex::UString converted =
        wyn::ex::UString::lossyFrom(text, wyn::ex::Encoding(wyn::ex::Encoding::System));
    return (lower ? converted.toLower() : converted.toUpper())
        .getLossyConversion(wyn::ex::Encoding(wyn::ex::Encoding::System));
}

}  // namespace

void declareSchemaAttributes(IORXFeature& feature,
                             std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, type] : attributes)
        feature.setSchemaAttribute(name, type);
}

uint32_t writeMetadataXml(com::Ptr<IMetadata> metadata, const IORXString& xml, IORXLogFile* log)
{
    if (!metadata) {
        logErrorWithLocation(log, kNullPointerMessage, kSource, __LINE__);
        return 1;
    }
    // One text for three steps: creating the object, running it and asking for its interface are
    // all reported as a failed creation.
    const char* create = "IXmlPropertySet2.CreateInstance(CLSID_XmlPropertySet)";
    com::Ptr<IUnknown> object;
    HRESULT hr =
        CoCreateInstance(CLSID_XmlPropertySet, nullptr, 23, IUnknown::iid, reinterpret_cast<void**>(&object));
    if (FAILED(hr))
        return failed(log, create, hr, __LINE__);
    // Puts the object into the running state before its document interface is requested.
    if (FAILED(hr = OleRun(object)))
        return failed(log, create, hr, __LINE__);
    com::Ptr<IXmlPropertySet2> document;
    // A query that succeeds but hands back no pointer is reported as E_NOINTERFACE, so that the
    // message does not show a success code.
    if (FAILED(hr = object.QueryInterface(IXmlPropertySet2::iid, &document)) || !document)
        return failed(log, create, FAILED(hr) ? hr : E_NOINTERFACE, __LINE__);

    SuperString text(xml);
    if (FAILED(hr = document->SetXml(text.bstr())))
        return failed(log, "IXmlPropertySet2::setXml()", hr, __LINE__);

    com::Ptr<IPropertySet> properties(document);  // throws on an unexpected query failure
    if (!properties) {
        logErrorWithLocation(log, kNullPointerMessage, kSource, __LINE__);
        return 1;
    }
    // The only step that touches the dataset: after a failure further up its old metadata is still
    // in place.
    if (FAILED(hr = metadata->put_Metadata(properties)))
        return failed(log, "IMetadata::put_Metadata()", hr, __LINE__);
    return 0;
}

std::string gdbGetBrowseName(com::Ptr<ITable> table)
{
    // Building the pointer from another interface queries for IDataset; a null table and a table
    // without that interface both end in the exception below.
    com::Ptr<IDataset> dataset(table);
    if (!dataset)
        throw std::runtime_error(
            "gdbGetBrowseName was passed an ITablePtr that could not be converted to an IDatasetPtr");
    SuperString name;
    com::check(dataset->get_BrowseName(name.bstrOut()));
    return name.stdString();
}

int32_t indexOfItemWithCode(com::Ptr<IFields> fields, int32_t fieldType)
{
    LONG count = 0;
    com::check(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        com::check(fields->get_Field(i, &field));
        esriFieldType type{};
        com::check(field->get_Type(&type));
        // The first match in field order wins, so later fields of the same type are never
        // reported.
        if (static_cast<int32_t>(type) == fieldType)
            return i;
    }
    return -1;
}

void prefixOwnerName(std::string& name, const std::string& owner)
{
    // With owner "gis", "roads" becomes "gis.roads", while "sde.roads" stays as it is: a dot
    // anywhere counts as a qualification.
    if (owner.empty() || name.find('.') != std::string::npos)
        return;
    name = owner + "." + name;
}

void normalizeDatasetName(std::string& name, const GeodbCommonSettings* settings)
{
    // Without settings the name is only lower-cased. The owner goes in first so that it is
    // lower-cased too: owner "GIS" and name "Roads" give "gis.roads".
    if (settings)
        prefixOwnerName(name, settings->userName);
    name = toLowerCase(name);
}

bool containsNormalizedName(const IORXStringArray& names, const IORXString& name,
                            const GeodbCommonSettings* settings)
{
    std::string wanted(name.data(), name.length());
    normalizeDatasetName(wanted, settings);
    // Elements are normalized one by one, so for user "gis" a wanted "Roads" matches an element
    // "GIS.ROADS", but not "sde.roads".
    for (uint32_t i = 0, n = names.count(); i < n; ++i) {
        std::string candidate = names.getElementText(i);
        normalizeDatasetName(candidate, settings);
        if (candidate == wanted)
            return true;
    }
    return false;
}

std::string toLowerCase(const std::string& text)
{
    return convertCase(text, true);
}
std::string toUpperCase(const std::string& text)
{
    return convertCase(text, false);
}

void collectEnumeratedNames(com::Ptr<IEnumNameMapping> names, std::vector<std::string>& out)
{
    if (!names)
        throw com::ComError(E_POINTER);
    (void)names->Reset();  // a fresh enumeration is at its start anyway
    for (;;) {
        com::Ptr<INameMapping> element;
        // Anything but S_OK ends the walk, a failed call included; the names collected so far stay
        // in the output.
        if (names->Next(&element) != S_OK || !element)
            return;
        VARIANT_BOOL conflicts = VARIANT_FALSE;
        (void)element->get_NameConflicts(&conflicts);  // a failure reads as no conflict
        if (conflicts == VARIANT_TRUE) {
            SuperString name;
            (void)element->get_Name(name.bstrOut());  // a failure leaves the name empty
            out.push_back(name.stdString());
        }
        com::Ptr<IEnumNameMapping> children;
        (void)element->get_Children(&children);  // a failure reads as no children
        // The recursion comes after the element's own name, so a parent stands before its
        // children. The check is needed because a null enumeration throws at the top.
        if (children)
            collectEnumeratedNames(children, out);
    }
}
