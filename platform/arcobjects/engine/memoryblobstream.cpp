/*
 * Holds a block of bytes in one vector and moves it in and out as raw memory or as a VARIANT byte
 * array. Imports and the VARIANT export copy the bytes, while get_Memory lends the vector's own
 * buffer.
 */
#include "arcobjects/engine/memoryblobstream.h"

#include "arcobjects/engine/engineerror.h"
#include "com/fault.h"
#include "com/safearray.h"

#include <cstring>

namespace aoengine {

com::Ptr<IMemoryBlobStream> MemoryBlobStream::create(const uint8_t* data, size_t size)
{
    auto stream = com::make<MemoryBlobStream>();
    if (data && size)
        stream->bytes_.assign(data, data + size);
    return com::Ptr<IMemoryBlobStream>(static_cast<IMemoryBlobStream*>(stream.GetInterfacePtr()));
}

HRESULT MemoryBlobStream::get_Size(ULONG* size)
{
    COM_FAULT_POINT("IMemoryBlobStream::get_Size");
    AOE_CHECK_OUT(size);
    *size = static_cast<ULONG>(bytes_.size());
    return S_OK;
}

HRESULT MemoryBlobStream::put_Size(ULONG size)
{
    COM_FAULT_POINT("IMemoryBlobStream::put_Size");
    // Growing adds zero bytes at the end and shrinking cuts the tail; the bytes before stay as
    // they were.
    bytes_.resize(size);
    return S_OK;
}

HRESULT MemoryBlobStream::get_Memory(BYTE** address, ULONG* size)
{
    // The caller gets a pointer into the vector and must not free it. A later resize or import may
    // move the buffer and leave that pointer dangling.
    COM_FAULT_POINT("IMemoryBlobStream::get_Memory");
    AOE_CHECK_OUT(address);
    AOE_CHECK_OUT(size);
    *address = bytes_.empty() ? nullptr : bytes_.data();
    *size = static_cast<ULONG>(bytes_.size());
    return S_OK;
}

HRESULT MemoryBlobStream::ImportMemory(const BYTE* address, ULONG size)
{
    COM_FAULT_POINT("IMemoryBlobStream::ImportMemory");
    // Null with size 0 passes and empties the blob.
    if (!address && size)
        return fail(E_POINTER, "no bytes to import", IID_IMemoryBlobStream);
    bytes_.assign(address, address + size);
    return S_OK;
}

HRESULT MemoryBlobStream::ExportToVariant(VARIANT* bytes)
{
    COM_FAULT_POINT("IMemoryBlobStream::ExportToVariant");
    AOE_CHECK_OUT(bytes);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes_.size()));
    if (!array)
        return fail(E_OUTOFMEMORY, "out of memory", IID_IMemoryBlobStream);
    if (!bytes_.empty())
        std::memcpy(array->pvData, bytes_.data(), bytes_.size());
    // The old content of the VARIANT is overwritten, not released. From here the new array belongs
    // to the caller, who frees it with VariantClear.
    VariantInit(bytes);
    bytes->vt = VT_ARRAY | VT_UI1;
    bytes->parray = array;
    return S_OK;
}

HRESULT MemoryBlobStream::ImportFromVariant(VARIANT bytes)
{
    COM_FAULT_POINT("IMemoryBlobStream::ImportFromVariant");
    if (bytes.vt != (VT_ARRAY | VT_UI1) || !bytes.parray)
        return fail(DISP_E_TYPEMISMATCH, "the value is no byte array", IID_IMemoryBlobStream);
    // These starting values count as empty, so an array whose bounds cannot be read gives 0 bytes.
    // Bounds 0 and 9 give 10.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(bytes.parray, 1, &lower);
    SafeArrayGetUBound(bytes.parray, 1, &upper);
    auto* data = static_cast<const uint8_t*>(bytes.parray->pvData);
    size_t count = upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
    bytes_.assign(data, data + count);
    return S_OK;
}

}  // namespace aoengine
