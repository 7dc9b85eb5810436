/*
 * Checks the settings of a mosaic rule and writes them into it. A setter that can refuse its
 * argument tests it first, then stores one field and raises the rule's version, so a refused value
 * leaves the rule and its version as they were. The rule is held by shared pointer, so a change
 * made here reaches its other holders, who can tell from the version that earlier results are out
 * of date.
 */
#include "arcobjects/engine/mosaicfunction.h"

#include "arcobjects/engine/engineerror.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"

#include <limits>

namespace aoengine {

namespace {

// The codes have a gap: 2 and 3 name no method, so a plain range test would let them through.
// Seamline counts as known here, and put_MosaicMethod refuses it with an error of its own.
bool knownMethod(LONG code)
{
    switch (MosaicMethod(code)) {
    case MosaicMethod::None:
    case MosaicMethod::ClosestToCenter:
    case MosaicMethod::ByAttribute:
    case MosaicMethod::LockRaster:
    case MosaicMethod::NorthWest:
    case MosaicMethod::Seamline: return true;
    }
    return false;
}

}  // namespace

// "12, 7" gives 12 and 7, while "12," and "0" fail. On failure ids may already hold the entries
// read before the bad one, so its content counts only when the result is true.
bool parseItemList(std::u16string_view text, std::vector<LONG>& ids)
{
    ids.clear();
    if (text.find_first_not_of(u' ') == std::u16string_view::npos)
        return true;  // no item locked
    int64_t value = 0;
    bool digits = false;
    // Runs one step past the end, where a made-up comma closes the last entry.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u',';
        if (c == u' ')
            continue;
        if (c == u',') {
            if (!digits || value == 0)
                return false;
            ids.push_back(LONG(value));
            value = 0;
            digits = false;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c - u'0');
            digits = true;
            // Tested after each digit, so value stays far below the 64-bit limit and the later
            // cast to LONG loses nothing: 2147483647 passes, 2147483648 does not.
            if (value > std::numeric_limits<LONG>::max())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

MosaicFunction::MosaicFunction(com::Ptr<IUnknown> dataset, std::shared_ptr<MosaicRule> rule,
                               std::function<bool(std::u16string_view)> hasField)
    : dataset_(std::move(dataset)), rule_(std::move(rule)), hasField_(std::move(hasField))
{
}

HRESULT MosaicFunction::put_OrderByBaseValue(VARIANT value)
{
    COM_FAULT_POINT("IMosaicFunction::put_OrderByBaseValue");
    com::Variant number;
    if (FAILED(number.changeType(VT_R8, &value)))
        return fail(E_INVALIDARG, "The order base value is no number.", IMosaicFunction::iid);
    rule_->orderBase = number.dblVal;
    ++rule_->version;
    return S_OK;
}

HRESULT MosaicFunction::put_OrderByFieldName(BSTR field)
{
    COM_FAULT_POINT("IMosaicFunction::put_OrderByFieldName");
    const std::u16string_view name = com::bstrView(field);
    // An empty name clears the order field and is not looked up in the catalog.
    if (!name.empty() && !hasField_(name))
        return fail(E_INVALIDARG, u"The catalog has no field " + std::u16string(name) + u" to order by.",
                    IMosaicFunction::iid);
    rule_->orderField = std::u16string(name);
    ++rule_->version;
    return S_OK;
}

HRESULT MosaicFunction::put_LockRasterID(BSTR ids)
{
    COM_FAULT_POINT("IMosaicFunction::put_LockRasterID");
    // Parsed into a local list, so a text that fails halfway does not disturb the items locked
    // now.
    std::vector<LONG> parsed;
    if (!parseItemList(com::bstrView(ids), parsed))
        return fail(E_INVALIDARG, "The locked items are not a list of object ids.", IMosaicFunction::iid);
    rule_->lockedItems = std::move(parsed);
    ++rule_->version;
    return S_OK;
}

HRESULT MosaicFunction::put_MosaicMethod(LONG method)
{
    COM_FAULT_POINT("IMosaicFunction::put_MosaicMethod");
    if (!knownMethod(method))
        return fail(E_INVALIDARG, "No such mosaic method.", IMosaicFunction::iid);
    // Seamlines are never built here (BuildSeamlines is not offered), so
    // there are none to cut the items along.
    if (MosaicMethod(method) == MosaicMethod::Seamline)
        return fail(E_NOTIMPL, "The mosaic dataset has no seamlines to mosaic along.", IMosaicFunction::iid);
    rule_->method = MosaicMethod(method);
    ++rule_->version;
    return S_OK;
}

HRESULT MosaicFunction::put_MosaicOperatorType(LONG type)
{
    COM_FAULT_POINT("IMosaicFunction::put_MosaicOperatorType");
    // The operators run from 1 to 7 without a gap, so testing both ends is enough: 0 and 8 are
    // refused.
    if (type < LONG(MosaicOperator::First) || type > LONG(MosaicOperator::Sum))
        return fail(E_INVALIDARG, "No such mosaic operator.", IMosaicFunction::iid);
    rule_->combine = MosaicOperator(type);
    ++rule_->version;
    return S_OK;
}

HRESULT MosaicFunction::put_Ascending(VARIANT_BOOL ascending)
{
    COM_FAULT_POINT("IMosaicFunction::put_Ascending");
    rule_->ascending = ascending != VARIANT_FALSE;
    ++rule_->version;
    return S_OK;
}

}  // namespace aoengine
