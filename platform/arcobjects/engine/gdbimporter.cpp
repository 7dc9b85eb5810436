/*
 * Opens a template geodatabase, lists its domains, tables and feature classes, and then either
 * reports which of their names the target already has or creates the same schema there. Both entry
 * points go through readTemplate, so they meet the same items in the same order, domains ahead of
 * classes. GenerateNameMapping only looks at the target. ImportWorkspace does not depend on an
 * earlier call to it and works from the template alone.
 */
#include "arcobjects/engine/gdbimporter.h"

#include "arcobjects/dataset.h"
#include "arcobjects/domain.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/fields.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

namespace aoengine {

namespace {

// The length comes from the BSTR itself, so embedded nulls survive. A null BSTR is a valid way to
// say empty text and becomes an empty string.
std::u16string view(BSTR text)
{
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// What a template holds: its domains and its tables and feature classes
// (also those inside feature datasets), in catalog order.
struct TemplateSchema {
    // Declared first so that it is destroyed last: the datasets and domains below are released
    // before the workspace they came from.
    com::Ptr<IWorkspace> source;
    std::vector<com::Ptr<IDomain>> domains;
    std::vector<com::Ptr<IDataset>> classes;
};

HRESULT openTemplate(BSTR path, com::Ptr<IWorkspace>& workspace)
{
    const std::u16string text = view(path);
    // The suffix is 12 characters long, so the size test asks for at least one character in front
    // of it: "a.geodatabase" has 13 and goes to the SQLite factory, while ".geodatabase" alone
    // goes to the file geodatabase one. The comparison is case-sensitive.
    const bool mobile = text.size() > 12 && text.ends_with(u".geodatabase");
    com::Ptr<IWorkspaceFactory> factory;
    HRESULT hr =
        CoCreateInstance(mobile ? CLSID_SqliteWorkspaceFactory : CLSID_FileGDBWorkspaceFactory, nullptr,
                         CLSCTX_ALL, IWorkspaceFactory::iid, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    com::Ptr<IPropertySet> properties;
    if (FAILED(hr = CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_ALL, IPropertySet::iid,
                                     reinterpret_cast<void**>(&properties))))
        return hr;
    properties->SetProperty(com::Bstr(u"DATABASE").get(), com::Variant(std::u16string_view(text)));
    // A factory that reports success but gives no workspace counts as a failure too, and then
    // E_FAIL stands in for the missing error code.
    if (FAILED(hr = factory->Open(properties, 0, &workspace)) || !workspace)
        return fail(FAILED(hr) ? hr : E_FAIL, u"The template geodatabase " + text + u" cannot be opened.",
                    IGdbXmlImport::iid);
    return S_OK;
}

// Walks depth first. A feature dataset is not added itself; its members take its place in the
// order. For table A, a feature dataset holding B and C, then table E, the result is A, B, C, E.
// Other dataset types are skipped, and a null enumerator counts as an empty list.
void collectClasses(com::Ptr<IEnumDataset> datasets, std::vector<com::Ptr<IDataset>>& out)
{
    if (!datasets)
        return;
    datasets->Reset();
    for (;;) {
        com::Ptr<IDataset> dataset;
        // An enumerator signals its end with S_FALSE, which is a success code, so the test has to
        // be against S_OK and not for failure.
        if (datasets->Next(&dataset) != S_OK || !dataset)
            return;
        esriDatasetType type{};
        dataset->get_Type(&type);
        if (type == esriDTTable || type == esriDTFeatureClass) {
            out.push_back(dataset);
        } else if (type == esriDTFeatureDataset) {
            com::Ptr<IEnumDataset> members;
            dataset->get_Subsets(&members);
            collectClasses(members, out);
        }
    }
}

// Domains are optional: a workspace without IWorkspaceDomains, or one whose domain list cannot be
// had, simply yields none. Failing to list the datasets is an error.
HRESULT readSchema(IWorkspace* workspace, TemplateSchema& schema)
{
    com::Ptr<IWorkspaceDomains> domains(workspace);
    com::Ptr<IEnumDomain> list;
    if (domains && SUCCEEDED(domains->get_Domains(&list)) && list) {
        for (;;) {
            com::Ptr<IDomain> domain;
            if (list->Next(&domain) != S_OK || !domain)
                break;
            schema.domains.push_back(domain);
        }
    }
    com::Ptr<IEnumDataset> datasets;
    if (HRESULT hr = workspace->get_Datasets(esriDTAny, &datasets); FAILED(hr))
        return hr;
    collectClasses(datasets, schema.classes);
    return S_OK;
}

HRESULT readTemplate(BSTR path, TemplateSchema& schema)
{
    if (HRESULT hr = openTemplate(path, schema.source); FAILED(hr))
        return hr;
    return readSchema(schema.source, schema);
}

std::u16string nameOf(IDomain* domain)
{
    com::Bstr name;
    domain->get_Name(name.out());
    return std::u16string(name.view());
}

std::u16string nameOf(IDataset* dataset)
{
    com::Bstr name;
    dataset->get_Name(name.out());
    return std::u16string(name.view());
}

// Only S_OK together with a domain counts as taken. A missing interface, a failed lookup and
// S_FALSE all read as a free name.
bool targetHasDomain(IWorkspace* target, const std::u16string& name)
{
    com::Ptr<IWorkspaceDomains> domains(target);
    com::Ptr<IDomain> found;
    return domains && domains->get_DomainByName(com::Bstr(name).get(), &found) == S_OK && found;
}

// Tests for a name by opening it as a table, which covers feature classes as well since they are
// tables too. Any failure to open reads as a free name.
bool targetHasClass(IWorkspace* target, const std::u16string& name)
{
    com::Ptr<IFeatureWorkspace> features(target);
    com::Ptr<ITable> found;
    return features && SUCCEEDED(features->OpenTable(com::Bstr(name).get(), &found)) && found;
}

// Makes an empty class with the source's name and fields. Whether the dataset answers
// IFeatureClass decides between the two create calls, and the object made is released on return
// because only the result code is wanted.
HRESULT copyClass(IDataset* dataset, IFeatureWorkspace* target)
{
    com::Ptr<ITable> table(dataset);
    com::Ptr<IFields> fields;
    if (!table || FAILED(table->get_Fields(&fields)) || !fields)
        return E_POINTER;
    const com::Bstr name(nameOf(dataset));
    com::Ptr<IFeatureClass> featureClass(dataset);
    if (!featureClass) {
        com::Ptr<ITable> made;
        return target->CreateTable(name.get(), fields, nullptr, nullptr, nullptr, &made);
    }
    com::Bstr shapeName;
    featureClass->get_ShapeFieldName(shapeName.out());
    // Simple features are the fallback should the call below leave the variable untouched.
    esriFeatureType type = esriFTSimple;
    featureClass->get_FeatureType(&type);
    com::Ptr<IFeatureClass> made;
    return target->CreateFeatureClass(name.get(), fields, nullptr, nullptr, type, shapeName.get(), nullptr,
                                      &made);
}

}  // namespace

HRESULT NameMapping::get_Name(BSTR* name)
{
    COM_FAULT_POINT("INameMapping::get_Name");
    // The string handed out is a fresh allocation, which the caller frees.
    AOE_CHECK_OUT(name);
    *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
    return S_OK;
}

HRESULT NameMapping::get_NameConflicts(VARIANT_BOOL* conflicts)
{
    COM_FAULT_POINT("INameMapping::get_NameConflicts");
    AOE_CHECK_OUT(conflicts);
    *conflicts = conflicts_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The mapping is flat, so no item has children; success with a null enumerator says so.
HRESULT NameMapping::get_Children(IEnumNameMapping** children)
{
    COM_FAULT_POINT("INameMapping::get_Children");
    AOE_CHECK_OUT(children);
    *children = nullptr;
    return S_OK;
}

HRESULT EnumNameMapping::Next(INameMapping** mapping)
{
    COM_FAULT_POINT("IEnumNameMapping::Next");
    AOE_CHECK_OUT(mapping);
    *mapping = nullptr;
    // Past the last item the answer is S_FALSE with a null mapping, and it stays so until Reset.
    if (next_ >= items_.size())
        return S_FALSE;
    // The local pointer takes a reference of its own and Detach gives it to the caller. items_
    // keeps its references, so the list can be walked again after Reset.
    com::Ptr<INameMapping> item = items_[next_++];
    *mapping = item.Detach();
    return S_OK;
}

HRESULT EnumNameMapping::Reset()
{
    COM_FAULT_POINT("IEnumNameMapping::Reset");
    next_ = 0;
    return S_OK;
}

HRESULT GdbImporter::GenerateNameMapping(BSTR documentPath, IWorkspace* target, IEnumNameMapping** mapping,
                                         VARIANT_BOOL* conflicts)
{
    COM_FAULT_POINT("IGdbXmlImport::GenerateNameMapping");
    // Both outputs are checked and then given defaults before the template is opened, so a later
    // failure leaves a null mapping and no conflict.
    AOE_CHECK_OUT(mapping);
    AOE_CHECK_OUT(conflicts);
    *mapping = nullptr;
    *conflicts = VARIANT_FALSE;
    if (!target)
        return fail(E_POINTER, "No geodatabase to import into.", IGdbXmlImport::iid);
    TemplateSchema schema;
    if (HRESULT hr = readTemplate(documentPath, schema); FAILED(hr))
        return hr;
    std::vector<com::Ptr<INameMapping>> items;
    for (const auto& domain : schema.domains) {
        const std::u16string name = nameOf(domain);
        items.push_back(com::Ptr<INameMapping>(com::make<NameMapping>(name, targetHasDomain(target, name))));
    }
    for (const auto& dataset : schema.classes) {
        const std::u16string name = nameOf(dataset);
        items.push_back(com::Ptr<INameMapping>(com::make<NameMapping>(name, targetHasClass(target, name))));
    }
    // The overall flag is set if at least one item is taken: of three names with one in the
    // target, the result is VARIANT_TRUE.
    for (const auto& item : items) {
        VARIANT_BOOL taken = VARIANT_FALSE;
        item->get_NameConflicts(&taken);
        if (taken == VARIANT_TRUE)
            *conflicts = VARIANT_TRUE;
    }
    *mapping = com::Ptr<IEnumNameMapping>(com::make<EnumNameMapping>(std::move(items))).Detach();
    return S_OK;
}

// The mapping and the last flag are unnamed and unused, so classes are created under the
// template's own names.
HRESULT GdbImporter::ImportWorkspace(BSTR documentPath, IEnumNameMapping*, IWorkspace* target, VARIANT_BOOL)
{
    COM_FAULT_POINT("IGdbXmlImport::ImportWorkspace");
    com::Ptr<IFeatureWorkspace> features(target);
    com::Ptr<IWorkspaceDomains> domains(target);
    // A null target and one that lacks either interface end in the same error, before the template
    // is opened.
    if (!features || !domains)
        return fail(E_POINTER, "No geodatabase to import into.", IGdbXmlImport::iid);
    TemplateSchema schema;
    if (HRESULT hr = readTemplate(documentPath, schema); FAILED(hr))
        return hr;
    // Domains first: the fields of the classes name them.
    for (const auto& domain : schema.domains) {
        // The first error ends the import with its own code. Domains and classes made up to then
        // stay in the target.
        if (HRESULT hr = domains->AddDomain(domain, nullptr); FAILED(hr))
            return hr;
    }
    for (const auto& dataset : schema.classes) {
        if (HRESULT hr = copyClass(dataset, features); FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace aoengine
