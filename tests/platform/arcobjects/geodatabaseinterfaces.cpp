// The geodatabase interfaces and classes: every interface has an identifier
// of its own, and every class the plug-in creates by identifier answers
// with the interface it is created for.
#include "arcobjects/geodatabase.h"
#include "com/apartment.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Comparing the identifiers by value in one pass is enough to show that they all differ. A shared
// one would make QueryInterface ambiguous: a caller asking for one interface could be handed a
// pointer to the other and call through the wrong method table.
TEST(GeodatabaseInterfaces, EveryInterfaceHasAnIdentifierOfItsOwn)
{
    // An interface is checked once it has an entry here, so a newly declared one needs a line of
    // its own. The string serves the failure message, and the pointer refers to the constant
    // itself.
    const std::pair<const char*, const IID*> interfaces[] = {
        {"IID_IDataset", &IID_IDataset},
        {"IID_IEnumDataset", &IID_IEnumDataset},
        {"IID_IDatasetName", &IID_IDatasetName},
        {"IID_IEnumDatasetName", &IID_IEnumDatasetName},
        {"IID_IFeatureDatasetName", &IID_IFeatureDatasetName},
        {"IID_IFeatureDataset", &IID_IFeatureDataset},
        {"IID_IGeoDataset", &IID_IGeoDataset},
        {"IID_ISQLPrivilege", &IID_ISQLPrivilege},
        {"IID_IMetadata", &IID_IMetadata},
        {"IID_IDomain", &IID_IDomain},
        {"IID_ICodedValueDomain", &IID_ICodedValueDomain},
        {"IID_IRangeDomain", &IID_IRangeDomain},
        {"IID_IEnumDomain", &IID_IEnumDomain},
        {"IID_IPropertySet", &IID_IPropertySet},
        {"IID_IUID", &IID_IUID},
        {"IID_IName", &IID_IName},
        {"IID_ISet", &IID_ISet},
        {"IID_IMemoryBlobStream", &IID_IMemoryBlobStream},
        {"IID_IXmlPropertySet", &IID_IXmlPropertySet},
        {"IID_IXmlPropertySet2", &IID_IXmlPropertySet2},
        {"IID_IGeometryDef", &IID_IGeometryDef},
        {"IID_IGeometryDefEdit", &IID_IGeometryDefEdit},
        {"IID_IField", &IID_IField},
        {"IID_IFieldEdit", &IID_IFieldEdit},
        {"IID_IFields", &IID_IFields},
        {"IID_IFieldsEdit", &IID_IFieldsEdit},
        {"IID_IIndex", &IID_IIndex},
        {"IID_IIndexEdit", &IID_IIndexEdit},
        {"IID_IIndexes", &IID_IIndexes},
        {"IID_IQueryFilter", &IID_IQueryFilter},
        {"IID_ISpatialFilter", &IID_ISpatialFilter},
        {"IID_IQueryDef", &IID_IQueryDef},
        {"IID_IRelationship", &IID_IRelationship},
        {"IID_IRelationshipClass", &IID_IRelationshipClass},
        {"IID_IEnumRelationshipClass", &IID_IEnumRelationshipClass},
        {"IID_IRowBuffer", &IID_IRowBuffer},
        {"IID_IRow", &IID_IRow},
        {"IID_IObject", &IID_IObject},
        {"IID_IFeatureBuffer", &IID_IFeatureBuffer},
        {"IID_IFeature", &IID_IFeature},
        {"IID_IRowSubtypes", &IID_IRowSubtypes},
        {"IID_ICursor", &IID_ICursor},
        {"IID_IFeatureCursor", &IID_IFeatureCursor},
        {"IID_IClass", &IID_IClass},
        {"IID_ITable", &IID_ITable},
        {"IID_IObjectClass", &IID_IObjectClass},
        {"IID_IFeatureClass", &IID_IFeatureClass},
        {"IID_IFeatureClassLoad", &IID_IFeatureClassLoad},
        {"IID_IEnumSubtype", &IID_IEnumSubtype},
        {"IID_ISubtypes", &IID_ISubtypes},
        {"IID_IClassSchemaEdit", &IID_IClassSchemaEdit},
        {"IID_IClassExtension", &IID_IClassExtension},
        {"IID_IWorkspaceFactory", &IID_IWorkspaceFactory},
        {"IID_IWorkspaceName", &IID_IWorkspaceName},
        {"IID_IWorkspace", &IID_IWorkspace},
        {"IID_IFeatureWorkspace", &IID_IFeatureWorkspace},
        {"IID_IWorkspaceEdit", &IID_IWorkspaceEdit},
        {"IID_ITransactions", &IID_ITransactions},
        {"IID_ITransactionsOptions", &IID_ITransactionsOptions},
        {"IID_IWorkspaceDomains", &IID_IWorkspaceDomains},
        {"IID_IDatabaseCompact", &IID_IDatabaseCompact},
        {"IID_IGeodatabaseRelease", &IID_IGeodatabaseRelease},
    };
    // The key is the GUID's value and not its address, so two separately defined constants with
    // the same bytes meet in one entry. The map relies on an ordering of GUID from the included
    // headers.
    std::map<GUID, const char*> seen;
    for (const auto& [name, iid] : interfaces) {
        // On a collision emplace leaves the earlier entry in place, so it->second names the
        // interface that came first. If IID_IRow repeated IID_IRowBuffer, the message would name
        // both, IID_IRow first.
        auto [it, fresh] = seen.emplace(*iid, name);
        EXPECT_TRUE(fresh) << name << " shares its identifier with " << it->second;
    }
}

// The checks inside do not stop the test on failure, so one class that cannot be created does not
// hide the rest, and the closing CoUninitialize is still reached.
TEST(GeodatabaseInterfaces, TheEnginesClassesAreCreatedByIdentifier)
{
    // COM has to be initialised on this thread before any CoCreateInstance call, and this call is
    // balanced by the CoUninitialize at the end.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Each class is paired with the interface it is asked for at creation. Field, Fields,
    // GeometryDef and Index are asked for their edit interfaces, and XmlPropertySet for the second
    // version of its interface.
    const std::pair<const CLSID*, const IID*> classes[] = {
        {&CLSID_FileGDBWorkspaceFactory, &IID_IWorkspaceFactory},
        {&CLSID_SqliteWorkspaceFactory, &IID_IWorkspaceFactory},
        {&CLSID_PropertySet, &IID_IPropertySet},
        {&CLSID_UID, &IID_IUID},
        {&CLSID_Set, &IID_ISet},
        {&CLSID_MemoryBlobStream, &IID_IMemoryBlobStream},
        {&CLSID_XmlPropertySet, &IID_IXmlPropertySet2},
        {&CLSID_Field, &IID_IFieldEdit},
        {&CLSID_Fields, &IID_IFieldsEdit},
        {&CLSID_GeometryDef, &IID_IGeometryDefEdit},
        {&CLSID_Index, &IID_IIndexEdit},
        {&CLSID_QueryFilter, &IID_IQueryFilter},
        {&CLSID_SpatialFilter, &IID_ISpatialFilter},
        {&CLSID_CodedValueDomain, &IID_ICodedValueDomain},
        {&CLSID_RangeDomain, &IID_IRangeDomain},
    };
    // Each round creates one object, checks the result and gives the object back before the next
    // class is tried.
    for (const auto& [clsid, iid] : classes) {
        IUnknown* object = nullptr;
        // The pointer is kept as IUnknown whatever interface was asked for. This works because
        // every COM interface starts with the methods of IUnknown, so Release can be called
        // without knowing the real type.
        EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, *iid, reinterpret_cast<void**>(&object)),
                  S_OK)
            << com::formatGuid(*clsid);
        // A successful creation hands over one reference, which is given up here. After a failure
        // there is no object, and the loop goes on.
        if (object)
            object->Release();
    }
    // A range domain is no coded-value domain and the reverse.
    IUnknown* wrong = nullptr;
    // E_NOINTERFACE tells a refused interface apart from a class that cannot be found. There is
    // nothing to release afterwards, because the failed call yields no object.
    EXPECT_EQ(CoCreateInstance(CLSID_RangeDomain, nullptr, CLSCTX_ALL, IID_ICodedValueDomain,
                               reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    // The objects made in the loop have been released by now, so none outlives the apartment.
    CoUninitialize();
}

}  // namespace
