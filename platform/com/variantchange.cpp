#include "com/variant.h"

HRESULT VariantChangeTypeEx(VARIANT*, const VARIANT*, LCID, USHORT, VARTYPE)
{
    return E_NOTIMPL;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, source, 0x0409, flags, vt);
}
