// Helpers of the annotation tests: annotation and dimension classes built
// through the engine's own interfaces, and reading every feature of a
// class through the plug-in's cursor.
#pragma once

#include "../dataset/datasettesting.h"

#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbtable.h"

#include "arcobjects/dimension.h"

#include <memory>
#include <vector>

namespace annotest {

using namespace dstest;

inline com::Ptr<IFeatureClass> makeClassOfType(IWorkspace* workspace, const std::u16string& name,
                                               esriFeatureType type, const std::vector<FieldSpec>& specs,
                                               ISpatialReference* reference, const char* clsid,
                                               const char* extClsid)
{
    std::vector<com::Ptr<IField>> list{field({u"OBJECTID", esriFieldTypeOID}),
                                       shapeField({esriGeometryPolygon, false, false, reference})};
    for (const FieldSpec& spec : specs)
        list.push_back(field(spec));
    com::Ptr<IUID> instance = create<IUID>(CLSID_UID);
    instance->put_Value(com::Variant(std::u16string_view(u16(clsid))));
    com::Ptr<IUID> extension = create<IUID>(CLSID_UID);
    extension->put_Value(com::Variant(std::u16string_view(u16(extClsid))));
    com::Ptr<IFeatureClass> featureClass;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                  bstr(name).get(), fields(list), instance, extension, type, bstr(u"Shape").get(), nullptr,
                  &featureClass),
              S_OK);
    return featureClass;
}

inline com::Ptr<IFeatureClass> makeDimensionClass(IWorkspace* workspace, const std::u16string& name)
{
    std::vector<FieldSpec> specs{
        {kDimStyleIdField, esriFieldTypeInteger},      {kDimUseCustomLengthField, esriFieldTypeSmallInteger},
        {kDimCustomLengthField, esriFieldTypeDouble},  {kDimTypeField, esriFieldTypeInteger},
        {kDimLineDisplayField, esriFieldTypeInteger},  {kDimExtensionDisplayField, esriFieldTypeInteger},
        {kDimMarkerDisplayField, esriFieldTypeInteger}};
    for (const char16_t* name :
         {kDimBeginXField, kDimBeginYField, kDimEndXField, kDimEndYField, kDimLineXField, kDimLineYField,
          kDimTextXField, kDimTextYField, kDimExtensionAngleField, kDimTextAngleField})
        specs.push_back({name, esriFieldTypeDouble});
    return makeClassOfType(workspace, name, esriFTDimension, specs, nullptr, kDimensionFeatureClsid,
                           kDimensionExtensionClsid);
}

// Every feature of the dataset, in delivery order.
inline std::vector<std::unique_ptr<orxhost::HostFeature>>
readAll(IORXLogFile& log, GeodbReaderSettings& settings, IGeodbTable& table)
{
    GeodbQuery query(&log, &settings);
    query.setTable(table);
    IGeodbCursor* cursor = nullptr;
    EXPECT_EQ(query.runSearch(nullptr, cursor), 0u);
    std::vector<std::unique_ptr<orxhost::HostFeature>> features;
    if (!cursor)
        return features;
    for (int guard = 0; guard < 200; ++guard) {
        auto feature = std::make_unique<orxhost::HostFeature>();
        int32_t got = 0, end = 0;
        if (cursor->readNextFeature(*feature, got, end) != 0 || end)
            break;
        if (got)
            features.push_back(std::move(feature));
    }
    delete cursor;
    return features;
}

inline double real(const IORXFeature& feature, const char* name)
{
    double value = -12345.0;
    EXPECT_TRUE(feature.getAttributeReal(name, value)) << name;
    return value;
}

}  // namespace annotest
