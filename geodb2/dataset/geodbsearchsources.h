// Search sources that the proxy interface can hand to a query instead of a
// table: other modules of the host pass live objects of their own that can
// search with a query filter.
#pragma once

#include "arcobjects/row.h"
#include "com/ptr.h"
#include "com/unknown.h"

struct IQueryFilter;

// A selection held by another module: searched like a table.
struct ISelectionSearchSource : IUnknown {
    static constexpr IID iid = com::makeGuid("CCE71A6D-6135-46CD-BBED-616A74831B30");
    [[nodiscard]] virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};

// A table held by another module.
struct ITableSearchSource : IUnknown {
    static constexpr IID iid = com::makeGuid("F7AD47D1-D55E-11D1-8882-0000F877762D");
    [[nodiscard]] virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};

// A map-engine feature layer: searches its feature class with the layer's
// own definition applied.
struct IMEFeatureLayer : IUnknown {
    static constexpr IID iid = com::makeGuid("5C1C8F7E-4D1B-4E62-9E0B-3A8C2F6D7B19");
    [[nodiscard]] virtual HRESULT SearchFeatures(IQueryFilter* filter, VARIANT_BOOL recycling,
                                                 IFeatureCursor** cursor) = 0;
};

COM_SMARTPTR_TYPEDEF(ISelectionSearchSource);
COM_SMARTPTR_TYPEDEF(ITableSearchSource);
COM_SMARTPTR_TYPEDEF(IMEFeatureLayer);
