// The mosaic function of a mosaic dataset: the rule that orders its items
// and combines the cells where they overlap.  The dataset keeps one live
// rule; every function object it hands out changes that rule.
#pragma once

#include "arcobjects/raster.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace aoengine {

enum class MosaicMethod : LONG {
    None = 0,  // by object id
    ClosestToCenter = 1,
    ByAttribute = 4,  // by the distance of a field's value from a base value
    LockRaster = 5,   // only the named items, in the order named
    NorthWest = 6,
    Seamline = 7,
};

enum class MosaicOperator : LONG { First = 1, Last = 2, Min = 3, Max = 4, Mean = 5, Blend = 6, Sum = 7 };

struct MosaicRule {
    MosaicMethod method = MosaicMethod::None;
    MosaicOperator combine = MosaicOperator::First;
    bool ascending = true;
    std::u16string orderField;
    double orderBase = 0;
    std::vector<LONG> lockedItems;
    // Counts the changes, so that what was worked out under an older rule
    // is worked out again.
    uint64_t version = 0;
};

class MosaicFunction : public com::Object<MosaicFunction, IMosaicFunction, ISupportErrorInfo> {
public:
    // `hasField` tells whether the catalog has a field to order by.
    MosaicFunction(com::Ptr<IUnknown> dataset, std::shared_ptr<MosaicRule> rule,
                   std::function<bool(std::u16string_view)> hasField);

    HRESULT put_OrderByBaseValue(VARIANT value) override;
    HRESULT put_OrderByFieldName(BSTR field) override;
    HRESULT put_LockRasterID(BSTR ids) override;
    HRESULT put_MosaicMethod(LONG method) override;
    HRESULT put_MosaicOperatorType(LONG type) override;
    HRESULT put_Ascending(VARIANT_BOOL ascending) override;

private:
    com::Ptr<IUnknown> dataset_;  // keeps the rule's owner alive
    std::shared_ptr<MosaicRule> rule_;
    std::function<bool(std::u16string_view)> hasField_;
};

// The object ids of a comma-separated list (none for a blank text); false
// unless every entry is a whole positive number.
bool parseItemList(std::u16string_view text, std::vector<LONG>& ids);

}  // namespace aoengine
