/*
 * Creates, copies, resizes and frees multi-dimensional arrays whose descriptor, bounds and type
 * prefix share one heap block while the elements sit in another. SafeArrayCreate checks the sizes
 * and zero-fills both blocks, so a fresh element already counts as an empty value that can be
 * released. The type in the prefix decides how copyElement and releaseElements treat ownership,
 * and offsetOf turns checked indices into a byte offset for the element calls. The lock count in
 * the descriptor makes destroying and resizing fail until each lock is undone.
 */
#include "com/safearray.h"

#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Counts descriptors, not data blocks: allocateDescriptor adds one and freeDescriptor takes it
// away, so an array without elements counts too.
std::atomic<long> gLiveArrays{0};

// The array's element type lives in a small header before the descriptor.
struct alignas(16) Prefix {
    // Ownership decisions read this field, not fFeatures, which is set at creation and not
    // consulted again here. The alignment pads the struct to 16 bytes, which keeps the descriptor
    // behind it as aligned as the block itself.
    VARTYPE vt;
};

// Also the size of the bounds lists that SafeArrayCopy and SafeArrayRedim keep on the stack, so an
// array with more dimensions would overrun them.
constexpr std::size_t kMaxDims = 60;
constexpr std::size_t kMaxDataBytes = 0x7FFFFFFF;

// Valid just for arrays made by allocateDescriptor; a SAFEARRAY built elsewhere has no prefix in
// front of it.
Prefix* prefixOf(SAFEARRAY* array)
{
    return reinterpret_cast<Prefix*>(reinterpret_cast<char*>(array) - sizeof(Prefix));
}

// The descriptor's bounds, through a pointer: cDims of them follow the
// header although the declared array has one.  Stored in reverse:
// bounds(a)[0] is the last (rightmost) dimension.
SAFEARRAYBOUND* bounds(SAFEARRAY* array)
{
    return array->rgsabound;
}

// Bound of dimension dim (1 = leftmost).
SAFEARRAYBOUND& boundOf(SAFEARRAY* array, UINT dim)
{
    // The caller must keep dim within 1 to cDims, as nothing is checked here. With three
    // dimensions, dim 1 gives index 2 and dim 3 gives index 0.
    return bounds(array)[array->cDims - dim];
}

// Zero means the type cannot be an element. SafeArrayCreate relies on that to refuse it before
// totalElements divides by the size.
ULONG elementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(void*);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

USHORT featuresOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
    }
}

VARTYPE vartypeOf(SAFEARRAY* array)
{
    return prefixOf(array)->vt;
}

// Element count over all dimensions; false when it overflows the limit.
bool totalElements(const SAFEARRAYBOUND* list, std::size_t dims, ULONG elementBytes, std::size_t& total)
{
    // An empty dimension makes the product zero, which is a valid array without data.
    total = 1;
    for (std::size_t i = 0; i < dims; ++i) {
        std::size_t n = list[i].cElements;
        // Dividing the limit tests the product before it is formed. For 65536 by 65536 the second
        // round compares 65536 with 2147483647 / 65536 = 32767 and refuses.
        if (n != 0 && total > kMaxDataBytes / n)
            return false;
        total *= n;
        // The last index must fit a LONG.
        if (n != 0 && int64_t(list[i].lLbound) + int64_t(n) - 1 > std::numeric_limits<LONG>::max())
            return false;
    }
    // The rounds above limit the element count; this limits the bytes. Elements of 8 bytes allow
    // at most 268435455 of them.
    return total <= kMaxDataBytes / elementBytes;
}

// Multiplies without an overflow check because the bounds passed totalElements when they were set.
// One empty dimension gives zero.
std::size_t elementCount(SAFEARRAY* array)
{
    std::size_t total = 1;
    for (USHORT i = 0; i < array->cDims; ++i)
        total *= bounds(array)[i].cElements;
    return total;
}

SAFEARRAY* allocateDescriptor(VARTYPE vt, std::size_t dims)
{
    // Counting from the offset of rgsabound leaves out the one bound the struct declares, so dims
    // is the full number. On a 64-bit build two dimensions take 16 + 24 + 16 = 56 bytes.
    std::size_t bytes = sizeof(Prefix) + offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND);
    // Zeroed memory leaves the lock count at zero and pvData null, which SafeArrayCreate's failure
    // path and empty arrays depend on.
    void* block = std::calloc(1, bytes);
    if (!block)
        return nullptr;
    auto* prefix = static_cast<Prefix*>(block);
    prefix->vt = vt;
    auto* array = reinterpret_cast<SAFEARRAY*>(static_cast<char*>(block) + sizeof(Prefix));
    array->cDims = static_cast<USHORT>(dims);
    array->cbElements = elementSize(vt);
    array->fFeatures = featuresOf(vt);
    gLiveArrays.fetch_add(1);
    return array;
}

void freeDescriptor(SAFEARRAY* array)
{
    gLiveArrays.fetch_sub(1);
    // The block starts at the prefix, so that address and not the descriptor's must go to free.
    // The data block has to be freed by the caller first.
    std::free(prefixOf(array));
}

// Releases what elements [first, first + count) own.
void releaseElements(SAFEARRAY* array, std::size_t first, std::size_t count)
{
    // BSTR and interface slots keep their stale pointers afterwards, so the caller must overwrite
    // or drop them at once. With a count of zero the data pointer may be null, as the loop does
    // not run.
    char* data = static_cast<char*>(array->pvData);
    VARTYPE vt = vartypeOf(array);
    for (std::size_t i = first; i < first + count; ++i) {
        void* at = data + i * array->cbElements;
        if (vt == VT_BSTR) {
            BSTR text;
            std::memcpy(&text, at, sizeof text);
            SysFreeString(text);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* object;
            std::memcpy(&object, at, sizeof object);
            if (object)
                object->Release();
        } else if (vt == VT_VARIANT) {
            VariantClear(static_cast<VARIANT*>(at));
        }
    }
}

// Copies one element's value from source into an empty slot.
HRESULT copyElement(VARTYPE vt, const void* source, void* target, ULONG size)
{
    // The target is treated as raw memory: an old value in it is overwritten, not released. A
    // failed BSTR copy leaves it untouched.
    if (vt == VT_BSTR) {
        BSTR text;
        std::memcpy(&text, source, sizeof text);
        BSTR copy = nullptr;
        if (text) {
            // Copying by byte length keeps embedded zero characters and an odd trailing byte,
            // which a copy up to the terminator would lose.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        std::memcpy(target, &copy, sizeof copy);
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        IUnknown* object;
        std::memcpy(&object, source, sizeof object);
        if (object)
            object->AddRef();
        std::memcpy(target, &object, sizeof object);
    } else if (vt == VT_VARIANT) {
        auto* v = static_cast<VARIANT*>(target);
        // VariantCopy clears its destination first, so the raw slot must be made a valid empty
        // VARIANT before the call.
        VariantInit(v);
        return VariantCopy(v, static_cast<const VARIANT*>(source));
    } else {
        std::memcpy(target, source, size);
    }
    return S_OK;
}

// Offset of the element at indices (one per dimension, leftmost first;
// the leftmost index varies fastest in memory).
HRESULT offsetOf(SAFEARRAY* array, const LONG* indices, std::size_t& offset)
{
    std::size_t cell = 0;
    std::size_t stride = 1;
    for (UINT dim = 1; dim <= array->cDims; ++dim) {
        const SAFEARRAYBOUND& b = boundOf(array, dim);
        // Widened to 64 bits because an index far from a lower bound of the opposite sign would
        // overflow a LONG.
        int64_t relative = int64_t(indices[dim - 1]) - b.lLbound;
        if (relative < 0 || relative >= int64_t(b.cElements))
            return DISP_E_BADINDEX;
        // For bounds of 3 elements from 0 and 2 elements from 1, indices (2, 2) give 2 * 1 + 1 * 3
        // = cell 5, at byte 40 for 8-byte elements.
        cell += static_cast<std::size_t>(relative) * stride;
        stride *= b.cElements;
    }
    offset = cell * array->cbElements;
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* list)
{
    ULONG size = elementSize(vt);
    if (size == 0 || dims == 0 || dims > kMaxDims || !list)
        return nullptr;
    std::size_t total = 0;
    if (!totalElements(list, dims, size, total))
        return nullptr;
    // Comes after the argument checks and before any allocation, so an injected failure has
    // nothing to undo.
    if (com::faultCheck("SafeArrayCreate") != S_OK)
        return nullptr;
    SAFEARRAY* array = allocateDescriptor(vt, dims);
    if (!array)
        return nullptr;
    // Callers list the leftmost dimension first, while the descriptor stores it last.
    for (UINT i = 0; i < dims; ++i)
        bounds(array)[dims - 1 - i] = list[i];
    // An array without elements keeps a null pvData; the other functions accept that as its normal
    // state.
    if (total != 0) {
        array->pvData = std::calloc(total, size);
        if (!array->pvData) {
            freeDescriptor(array);
            return nullptr;
        }
    }
    return array;
}

// Shares the checks and the fault point of SafeArrayCreate, so a null result has the same causes.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    SAFEARRAYBOUND bound;
    bound.cElements = elements;
    bound.lLbound = lowerBound;
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // Tested before anything is released, so a refused call leaves the array whole.
    if (array->cLocks != 0)
        return DISP_E_ARRAYISLOCKED;
    // Elements must go first: releasing them needs the data block, the bounds and the type in the
    // prefix.
    if (array->pvData)
        releaseElements(array, 0, elementCount(array));
    std::free(array->pvData);
    freeDescriptor(array);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!source)
        return S_OK;
    VARTYPE vt = vartypeOf(source);
    SAFEARRAYBOUND list[kMaxDims];
    // Reads the bounds back leftmost first, the order SafeArrayCreate expects, so they are
    // reversed once more on storing. The copy starts with no locks of its own.
    for (UINT dim = 1; dim <= source->cDims; ++dim)
        list[dim - 1] = boundOf(source, dim);
    SAFEARRAY* result = SafeArrayCreate(vt, source->cDims, list);
    if (!result)
        return E_OUTOFMEMORY;
    std::size_t count = elementCount(source);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = i * source->cbElements;
        HRESULT hr = copyElement(vt, static_cast<char*>(source->pvData) + at,
                                 static_cast<char*>(result->pvData) + at, source->cbElements);
        if (FAILED(hr)) {
            // Elements not reached yet are still zero, so destroying the partial copy releases
            // just what was copied.
            SafeArrayDestroy(result);
            return hr;
        }
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = boundOf(array, dim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = boundOf(array, dim);
    // An empty dimension has its upper bound one below the lower bound.
    *bound = static_cast<LONG>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = vartypeOf(array);
    return S_OK;
}

// The pointer goes into the data block without taking a lock, so it dangles once the array is
// resized or destroyed.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element)
{
    if (!array || !indices || !element)
        return E_INVALIDARG;
    *element = nullptr;
    std::size_t offset = 0;
    if (HRESULT hr = offsetOf(array, indices, offset); FAILED(hr))
        return hr;
    *element = static_cast<char*>(array->pvData) + offset;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* element)
{
    if (!element)
        return E_INVALIDARG;
    void* at = nullptr;
    if (HRESULT hr = SafeArrayPtrOfIndex(array, indices, &at); FAILED(hr))
        return hr;
    // The caller's buffer is filled as an empty slot: a BSTR, interface or VARIANT already in it
    // is not released. The caller owns what it receives.
    return copyElement(vartypeOf(array), at, element, array->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* element)
{
    void* at = nullptr;
    if (HRESULT hr = SafeArrayPtrOfIndex(array, indices, &at); FAILED(hr))
        return hr;
    VARTYPE vt = vartypeOf(array);
    // BSTR and interface elements are passed as the pointer itself.
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        alignas(void*) unsigned char fresh[sizeof(void*)];
        // The address of the parameter is passed because copyElement reads the pointer from
        // memory. A null element is valid here and stores null.
        if (HRESULT hr = copyElement(vt, &element, fresh, array->cbElements); FAILED(hr))
            return hr;
        // The new value is held before the old one is released, so a failed copy keeps the old
        // element and putting a slot's own pointer back works. The byte distance divided by the
        // element size gives the index, as 40 / 8 = 5.
        releaseElements(array,
                        (static_cast<char*>(at) - static_cast<char*>(array->pvData)) / array->cbElements, 1);
        std::memcpy(at, fresh, sizeof fresh);
        return S_OK;
    }
    if (!element)
        return E_INVALIDARG;
    if (vt == VT_VARIANT)
        return VariantCopy(static_cast<VARIANT*>(at), static_cast<const VARIANT*>(element));
    std::memcpy(at, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // Refuses at 65535 locks, leaving the count unchanged.
    if (array->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    *data = nullptr;
    // Checked before locking, so a failed call must not be matched by SafeArrayUnaccessData.
    if (HRESULT hr = com::faultCheck("SafeArrayAccessData"); hr != S_OK)
        return hr;
    // Each success holds one lock until SafeArrayUnaccessData, even when the array is empty and
    // the pointer returned is null.
    if (HRESULT hr = SafeArrayLock(array); FAILED(hr))
        return hr;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    return SafeArrayUnlock(array);
}

HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* lastBound)
{
    if (!array || !lastBound)
        return E_INVALIDARG;
    // A locked array may have its data pointer in use, and realloc can move the block.
    if (array->cLocks != 0)
        return DISP_E_ARRAYISLOCKED;
    SAFEARRAYBOUND list[kMaxDims];
    for (UINT dim = 1; dim <= array->cDims; ++dim)
        list[dim - 1] = boundOf(array, dim);
    // Built in a local list so that the new size is checked while the array still has its old
    // bounds.
    list[array->cDims - 1] = *lastBound;
    std::size_t total = 0;
    if (!totalElements(list, array->cDims, array->cbElements, total))
        return E_OUTOFMEMORY;
    std::size_t old = elementCount(array);
    // The last dimension varies slowest: its elements are at the end.
    if (total < old)
        releaseElements(array, total, old - total);
    void* data = nullptr;
    if (total != 0) {
        // A null pvData from an empty array makes this a plain allocation. When growth fails, the
        // old block and bounds stay valid.
        data = std::realloc(array->pvData, total * array->cbElements);
        if (!data && total > old)
            return E_OUTOFMEMORY;
        if (!data)
            data = array->pvData;  // a failed shrink keeps the larger block
        if (total > old)
            std::memset(static_cast<char*>(data) + old * array->cbElements, 0,
                        (total - old) * array->cbElements);
    } else {
        std::free(array->pvData);
    }
    array->pvData = data;
    // Index 0 is the rightmost dimension. Its lower bound is replaced along with the count, and
    // only after the data matches the new size.
    bounds(array)[0] = *lastBound;
    return S_OK;
}

namespace com {

long liveSafeArrays()
{
    return gLiveArrays.load();
}

}  // namespace com
