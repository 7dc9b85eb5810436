// The raster types the engine installs: "Raster Dataset" reads raster
// files and raster datasets (its templates make one item per raster, or one
// per band), "Table" takes the rasters of raster catalogs.
#pragma once

#include "arcobjects/esrisystem.h"
#include "arcobjects/rastertype.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace aoengine {

inline constexpr std::u16string_view kRasterDatasetType = u"Raster Dataset";
inline constexpr std::u16string_view kTableType = u"Table";
// The item templates of "Raster Dataset".
inline constexpr std::u16string_view kWholeRasterTemplate = u"Raster Dataset";
inline constexpr std::u16string_view kBandTemplate = u"Band per Item";

class RasterTypeNames : public com::Object<RasterTypeNames, IRasterTypeNameList, IRasterTypeNameSource> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, BSTR* text) override;
    HRESULT get_RasterTypeNames(IRasterTypeNameList** names) override;
};

class RasterTypeTemplate : public com::Object<RasterTypeTemplate, IRasterTypeTemplate> {
public:
    RasterTypeTemplate(std::u16string name, std::u16string description, bool enabled);
    HRESULT get_Description(BSTR* text) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Enabled(VARIANT_BOOL enabled) override;

    const std::u16string& name() const { return name_; }
    bool enabled() const { return enabled_; }

private:
    std::u16string name_;
    std::u16string description_;
    bool enabled_;
};

class RasterTypeTemplates : public com::Object<RasterTypeTemplates, IRasterTypeTemplateList> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, IRasterTypeTemplate** element) override;

    std::vector<com::Ptr<RasterTypeTemplate>> items;
};

class RasterType : public com::Object<RasterType, IRasterTypeObject, ISupportErrorInfo> {
public:
    RasterType();
    // Null when no such type is installed (compared without regard to case).
    static com::Ptr<RasterType> installed(std::u16string_view name);

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* text) override;
    HRESULT put_Description(BSTR text) override;
    HRESULT get_DataSourceFilter(BSTR* filter) override;
    HRESULT put_DataSourceFilter(BSTR filter) override;
    HRESULT get_Flags(LONG* flags) override;
    HRESULT get_Templates(IRasterTypeTemplateList** templates) override;

    const std::u16string& name() const { return name_; }
    // Whether the enabled template of that name is on.
    bool templateEnabled(std::u16string_view name) const;
    // Whether a file name has one of the extensions of the data source
    // filter ("*.tif;*.img"; empty: every file).
    bool takesFile(std::u16string_view fileName) const;

private:
    std::u16string name_;
    std::u16string description_;
    std::u16string filter_;
    com::Ptr<RasterTypeTemplates> templates_;
};

class RasterTypeName : public com::Object<RasterTypeName, IRasterTypeNameObject, IName, ISupportErrorInfo> {
public:
    HRESULT put_TypeName(BSTR name) override;
    HRESULT get_NameString(BSTR* text) override;
    HRESULT put_NameString(BSTR text) override;
    HRESULT Open(IUnknown** object) override;

private:
    std::u16string name_;
};

// Registers the classes again (tests that stood in for them).
void registerRasterTypeClasses();

}  // namespace aoengine
