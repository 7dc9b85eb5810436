// Helpers of the workspace tests: a COM apartment, temporary folders,
// geodatabases and datasets built through the engine's own interfaces, and
// a fixture that opens workspaces through the workspace factory.
#pragma once

#include "workspace/geodbworkspace.h"
#include "workspace/geodbworkspacefactory.h"

#include "core/readersettings.h"
#include "core/writersettings.h"

#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/object.h"
#include "com/variant.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace wstest {

namespace fs = std::filesystem;

// A folder of its own for each test.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("geodbws") {}
};

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

inline std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    com::Ptr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              S_OK);
    return com::Ptr<I>(unknown);
}

inline com::Ptr<IWorkspaceFactory> esriFactory(bool mobile = false)
{
    return create<IWorkspaceFactory>(mobile ? CLSID_SqliteWorkspaceFactory : CLSID_FileGDBWorkspaceFactory);
}

// Creates the geodatabase through the engine and opens it.
inline com::Ptr<IWorkspace> makeGeodatabase(const std::string& folder, const std::string& name,
                                            bool mobile = false)
{
    com::Ptr<IWorkspaceName> created;
    EXPECT_EQ(esriFactory(mobile)->Create(com::Bstr(u16(folder)).get(), com::Bstr(u16(name)).get(), nullptr,
                                          0, &created),
              S_OK);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(com::Bstr(u"DATABASE").get(),
                            com::Variant(std::u16string_view(u16((fs::path(folder) / name).string()))));
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(esriFactory(mobile)->Open(properties, 0, &workspace), S_OK);
    return workspace;
}

inline com::Ptr<IField> field(const std::u16string& name, esriFieldType type, LONG length = 0)
{
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(com::Bstr(name).get());
    edit->put_Type(type);
    if (length)
        edit->put_Length(length);
    return com::Ptr<IField>(edit);
}

inline com::Ptr<IField> pointField()
{
    com::Ptr<IGeometryDefEdit> def = create<IGeometryDefEdit>(CLSID_GeometryDef);
    def->put_GeometryType(esriGeometryPoint);
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(com::Bstr(u"Shape").get());
    edit->put_Type(esriFieldTypeGeometry);
    edit->putref_GeometryDef(com::Ptr<IGeometryDef>(def));
    return com::Ptr<IField>(edit);
}

inline com::Ptr<IFields> fields(std::initializer_list<com::Ptr<IField>> list)
{
    com::Ptr<IFieldsEdit> edit = create<IFieldsEdit>(CLSID_Fields);
    for (const auto& f : list)
        edit->AddField(f);
    return com::Ptr<IFields>(edit);
}

inline com::Ptr<ITable> makeTable(IWorkspace* workspace, const std::u16string& name)
{
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<ITable> table;
    EXPECT_EQ(features->CreateTable(
                  com::Bstr(name).get(),
                  fields({field(u"OBJECTID", esriFieldTypeOID), field(u"CODE", esriFieldTypeInteger)}),
                  nullptr, nullptr, nullptr, &table),
              S_OK);
    return table;
}

inline com::Ptr<IFeatureClass> makePointClass(IWorkspace* workspace, const std::u16string& name,
                                              IFeatureDataset* dataset = nullptr)
{
    com::Ptr<IFields> classFields =
        fields({field(u"OBJECTID", esriFieldTypeOID), pointField(), field(u"CODE", esriFieldTypeInteger)});
    com::Ptr<IFeatureClass> featureClass;
    HRESULT hr = S_OK;
    if (dataset)
        hr = dataset->CreateFeatureClass(com::Bstr(name).get(), classFields, nullptr, nullptr, esriFTSimple,
                                         com::Bstr(u"Shape").get(), nullptr, &featureClass);
    else
        hr = com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
            com::Bstr(name).get(), classFields, nullptr, nullptr, esriFTSimple, com::Bstr(u"Shape").get(),
            nullptr, &featureClass);
    EXPECT_EQ(hr, S_OK);
    return featureClass;
}

inline com::Ptr<IFeatureDataset> makeFeatureDataset(IWorkspace* workspace, const std::u16string& name)
{
    com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    com::Ptr<IFeatureDataset> dataset;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureDataset(com::Bstr(name).get(), reference,
                                                                           &dataset),
              S_OK);
    return dataset;
}

inline com::Ptr<IRelationshipClass> makeRelationship(IWorkspace* workspace, const std::u16string& name,
                                                     IUnknown* origin, IUnknown* destination)
{
    com::Ptr<IRelationshipClass> relationship;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                  com::Bstr(name).get(), com::Ptr<IObjectClass>(origin), com::Ptr<IObjectClass>(destination),
                  com::Bstr(u"to").get(), com::Bstr(u"from").get(), esriRelCardinalityOneToMany,
                  esriRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr, com::Bstr(u"CODE").get(),
                  nullptr, com::Bstr(u"CODE").get(), nullptr, &relationship),
              S_OK);
    return relationship;
}

// A mosaic dataset made through the workspace's mosaic extension.
inline void makeMosaicDataset(IWorkspace* workspace, const char16_t* name)
{
    com::Ptr<IMosaicWorkspaceExtension> extension;
    ASSERT_EQ(create<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper)
                  ->FindExtension(workspace, &extension),
              S_OK);
    com::Ptr<IMosaicDataset> made;
    ASSERT_EQ(extension->CreateMosaicDataset(
                  com::Bstr(name).get(), create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
                  create<ICreateMosaicDatasetParameters>(CLSID_CreateMosaicDatasetParameters), nullptr,
                  &made),
              S_OK);
}

// The engine's enterprise workspace factory, whose presence tells the
// factory that the Esri runtime is usable: taken away for a test that needs
// the runtime missing, and put back (also after every FactoryTest).
inline void registerEnterpriseFactory()
{
    aoengine::registerEnterpriseWorkspaceFactory();
}
inline void unregisterEnterpriseFactory()
{
    com::unregisterClass(CLSID_SdeWorkspaceFactory);
}

// Opens workspaces through the factory; everything opened is given back
// and the factory torn down after each test.
class FactoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (GeodbWorkspace*& workspace : opened)
            GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::instance(nullptr), workspace);
        GeodbWorkspaceFactory::destroyForTesting();
        GeodbWorkspace::resetGeoprocessorRetryForTesting();
        registerEnterpriseFactory();
    }

    void useMapping(std::initializer_list<std::string_view> lines)
    {
        mapping = orxhost::HostMappingFile::fromLines(lines, &log);
    }

    // 0 and the workspace (kept for TearDown), or the failure status.
    uint32_t open(GeodbCommonSettings& settings, const std::string& typeName, const std::string& dataset,
                  bool writer, GeodbWorkspace** out = nullptr)
    {
        GeodbWorkspace* workspace = nullptr;
        orxhost::HostString type(typeName), key(keyword), name(dataset);
        const uint32_t status = GeodbWorkspaceFactory::openWorkspace(
            GeodbWorkspaceFactory::instance(&log), &mapping, nullptr, type, key, name,
            writer ? nullptr : &noParameters, settings, workspace);
        if (workspace)
            opened.push_back(workspace);
        if (out)
            *out = workspace;
        return status;
    }
    uint32_t openReader(const std::string& typeName, const std::string& dataset,
                        GeodbWorkspace** out = nullptr)
    {
        return open(readerSettings, typeName, dataset, false, out);
    }
    uint32_t openWriter(const std::string& typeName, const std::string& dataset,
                        GeodbWorkspace** out = nullptr)
    {
        return open(writerSettings, typeName, dataset, true, out);
    }

    std::string keyword = "GEODB";
    orxhost::HostLogFile log;
    orxhost::HostMappingFile mapping{&log};
    orxhost::HostStringArray noParameters;
    GeodbReaderSettings readerSettings{&log};
    GeodbWriterSettings writerSettings{&log};
    TempDir dir;
    std::vector<GeodbWorkspace*> opened;
};

}  // namespace wstest
