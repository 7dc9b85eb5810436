// Importing the schema of a workspace document into a geodatabase, and the
// file-based persistence of system objects: a file stream and an object
// that loads itself from a stream.
#pragma once

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/unknown.h"

struct IWorkspace;
struct IEnumNameMapping;

// One name of a document to import: whether it conflicts with a name the
// target already holds, and the names below it.
struct INameMapping : IUnknown {
    static constexpr IID iid = com::makeGuid("5A3B1C21-6E0D-4F4A-9B8E-2C7D94E1A6F0");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_NameConflicts(VARIANT_BOOL* conflicts) = 0;
    // Null when the element has no names below it.
    virtual HRESULT get_Children(IEnumNameMapping** children) = 0;
};

struct IEnumNameMapping : IUnknown {
    static constexpr IID iid = com::makeGuid("5A3B1C22-6E0D-4F4A-9B8E-2C7D94E1A6F0");
    // S_FALSE and null after the last element.
    virtual HRESULT Next(INameMapping** mapping) = 0;
    virtual HRESULT Reset() = 0;
};

struct IGdbXmlImport : IUnknown {
    static constexpr IID iid = com::makeGuid("56CB26FB-6ABF-4EB7-9F39-9EC7248C0873");
    // The names the document would create in the target, and whether any of
    // them is already taken.
    virtual HRESULT GenerateNameMapping(BSTR documentPath, IWorkspace* target, IEnumNameMapping** mapping,
                                        VARIANT_BOOL* conflicts) = 0;
    virtual HRESULT ImportWorkspace(BSTR documentPath, IEnumNameMapping* mapping, IWorkspace* target,
                                    VARIANT_BOOL schemaOnly) = 0;
};

inline constexpr CLSID CLSID_GdbImporter = com::makeGuid("109CA64F-DE77-46F0-9D73-720BFF4111A3");

struct IStream : IUnknown {
    static constexpr IID iid = com::makeGuid("0000000C-0000-0000-C000-000000000046");
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IFile : IUnknown {
    static constexpr IID iid = com::makeGuid("381D1AA2-C06F-11D2-9F82-00C04F8ED211");
    virtual HRESULT Open(BSTR path, LONG mode) = 0;
};

struct IPersistStream : IUnknown {
    static constexpr IID iid = com::makeGuid("00000109-0000-0000-C000-000000000046");
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
};
