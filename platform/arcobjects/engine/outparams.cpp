/*
 * Hands text out as a BSTR the caller frees, taking a null BSTR for empty text as success.
 */
#include "arcobjects/engine/outparams.h"

#include "com/bstr.h"

namespace aoengine {

HRESULT copyText(std::u16string_view text, BSTR* out)
{
    AOE_CHECK_OUT(out);
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!*out && !text.empty())
        return fail(E_OUTOFMEMORY, "out of memory");
    return S_OK;
}

}  // namespace aoengine
