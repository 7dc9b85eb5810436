// The value object of blob fields: a block of bytes.
#pragma once

#include "arcobjects/esrisystem.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <vector>

namespace aoengine {

// The bytes belong to the object, so they live as long as it is referenced.
class MemoryBlobStream : public com::Object<MemoryBlobStream, IMemoryBlobStream, ISupportErrorInfo> {
public:
    // Copies the given bytes; a null pointer gives an empty blob whatever the size.
    static com::Ptr<IMemoryBlobStream> create(const uint8_t* data = nullptr, size_t size = 0);

    HRESULT get_Size(ULONG* size) override;
    HRESULT put_Size(ULONG size) override;
    HRESULT get_Memory(BYTE** address, ULONG* size) override;
    HRESULT ImportMemory(const BYTE* address, ULONG size) override;
    HRESULT ExportToVariant(VARIANT* bytes) override;
    HRESULT ImportFromVariant(VARIANT bytes) override;

private:
    // Its size is reported as a ULONG, and get_Memory gives null while it is empty.
    std::vector<uint8_t> bytes_;
};

}  // namespace aoengine
