// Raster types: the installed kinds of raster input a mosaic dataset can
// take (by name), opened through a raster type name, each with the item
// templates that say which items of an input become catalog items.
#pragma once

#include "arcobjects/esrisystem.h"

namespace rastertypes {
inline constexpr CLSID kNameSourceClass = com::makeGuid("D7083778-3135-4BF9-A727-B37E5DDC3FE7");
inline constexpr CLSID kRasterTypeClass = com::makeGuid("C7EE2957-E230-4BE0-AE55-A459B9647E21");
inline constexpr CLSID kRasterTypeNameClass = com::makeGuid("507E980B-D338-4636-A729-A939BFCAA124");
inline constexpr CLSID kTemplateListClass = com::makeGuid("1C88B823-C61B-4D18-B860-AD464DE7E77A");
inline constexpr CLSID kTemplateClass = com::makeGuid("C61177D5-3626-44AD-B443-6A8308307CC3");
}  // namespace rastertypes

// A list of texts (the raster type names).
struct IRasterTypeNameList : IUnknown {
    static constexpr IID iid = com::makeGuid("6C3C4B5E-8E1F-4E0B-9D3A-2A7C1E5B9F01");
    [[nodiscard]] virtual HRESULT get_Count(LONG* count) = 0;
    [[nodiscard]] virtual HRESULT get_Element(LONG index, BSTR* text) = 0;
};

struct IRasterTypeNameSource : IUnknown {
    static constexpr IID iid = com::makeGuid("3ECA95BB-3DD3-4F8B-8BB0-CB47071C456B");
    [[nodiscard]] virtual HRESULT get_RasterTypeNames(IRasterTypeNameList** names) = 0;
};

// An item template; only enabled templates make catalog items.
struct IRasterTypeTemplate : IUnknown {
    static constexpr IID iid = com::makeGuid("205B20A1-3BC1-4270-ACC9-6F73C1840007");
    [[nodiscard]] virtual HRESULT get_Description(BSTR* text) = 0;
    [[nodiscard]] virtual HRESULT get_Name(BSTR* name) = 0;
    [[nodiscard]] virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
};

struct IRasterTypeTemplateList : IUnknown {
    static constexpr IID iid = com::makeGuid("261BE5CB-6940-4064-A07A-E3B826EB72F5");
    [[nodiscard]] virtual HRESULT get_Count(LONG* count) = 0;
    [[nodiscard]] virtual HRESULT get_Element(LONG index, IRasterTypeTemplate** element) = 0;
};

struct IRasterTypeObject : IUnknown {
    static constexpr IID iid = com::makeGuid("E5EEA64C-91C9-4DCA-B16A-516AF8A0CA0B");
    [[nodiscard]] virtual HRESULT get_Name(BSTR* name) = 0;
    [[nodiscard]] virtual HRESULT put_Name(BSTR name) = 0;
    [[nodiscard]] virtual HRESULT get_Description(BSTR* text) = 0;
    [[nodiscard]] virtual HRESULT put_Description(BSTR text) = 0;
    [[nodiscard]] virtual HRESULT get_DataSourceFilter(BSTR* filter) = 0;
    [[nodiscard]] virtual HRESULT put_DataSourceFilter(BSTR filter) = 0;
    [[nodiscard]] virtual HRESULT get_Flags(LONG* flags) = 0;
    // Null when the type has no templates.
    [[nodiscard]] virtual HRESULT get_Templates(IRasterTypeTemplateList** templates) = 0;
};

// Names a raster type; its IName::Open gives the type.
struct IRasterTypeNameObject : IUnknown {
    static constexpr IID iid = com::makeGuid("3DE899F9-7C59-4D03-9AFA-5F526398A6B5");
    [[nodiscard]] virtual HRESULT put_TypeName(BSTR name) = 0;
};

COM_SMARTPTR_TYPEDEF(IRasterTypeNameList);
COM_SMARTPTR_TYPEDEF(IRasterTypeNameSource);
COM_SMARTPTR_TYPEDEF(IRasterTypeTemplate);
COM_SMARTPTR_TYPEDEF(IRasterTypeTemplateList);
COM_SMARTPTR_TYPEDEF(IRasterTypeObject);
COM_SMARTPTR_TYPEDEF(IRasterTypeNameObject);
