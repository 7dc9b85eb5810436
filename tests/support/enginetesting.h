// Helpers of the engine tests: temporary geodatabases, fields and classes
// built through the engine's own interfaces, and short checks of HRESULTs
// with their error texts.
#pragma once

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/ptr.h"
#include "com/variant.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace enginetest {

// A folder of its own for each test.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("aoengine") {}
};

// Each char becomes one UTF-16 unit without decoding, so paths, names and values passed through
// here must be ASCII.
inline std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Makes an object, brings it to the running state and returns its interface I. Without an object
// it records the failure and returns null, so that OleRun is not called on a null pointer.
template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              S_OK);
    if (!unknown)
        return nullptr;
    EXPECT_EQ(OleRun(unknown), S_OK);
    // The result holds a reference of its own, so the one CoCreateInstance handed out must be
    // given back; without the Release the object would never be freed.
    com::Ptr<I> result(unknown);
    unknown->Release();
    return result;
}

// The description the last failing call left on the thread (taken).
inline std::u16string errorText()
{
    // GetErrorInfo returns S_FALSE when the thread has no error object, which gives an empty text
    // here. Since reading also clears it, a second call after the same failure is empty too.
    com::Ptr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    com::Bstr text;
    info->GetDescription(text.out());
    return text.str();
}

// Keeps just the low byte of each unit, so it suits ASCII messages only: U+0141 would come out as
// "A" (0x41).
inline std::string narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// The flag chooses between the SQLite and the file geodatabase factory. A database must be opened
// with the same flag it was created with.
inline com::Ptr<IWorkspaceFactory> factory(bool mobile = false)
{
    return create<IWorkspaceFactory>(mobile ? CLSID_SqliteWorkspaceFactory : CLSID_FileGDBWorkspaceFactory);
}

inline com::Ptr<IPropertySet> databaseProperty(const std::string& path)
{
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    // The temporary u16string behind the view lives until this statement ends, so the view must
    // not be stored in a variable first.
    properties->SetProperty(com::Bstr(u"DATABASE").get(), com::Variant(std::u16string_view(u16(path))));
    return properties;
}

// Returns the HRESULT unchecked, unlike the create helpers, so that a test can also expect an open
// to fail.
inline HRESULT openWorkspace(const std::string& path, com::Ptr<IWorkspace>& out, bool mobile = false)
{
    return factory(mobile)->Open(databaseProperty(path), 0, &out);
}

// Creates a geodatabase in the folder and opens it.
inline com::Ptr<IWorkspace> createWorkspace(const TempDir& dir, const std::string& name = "test.gdb",
                                            bool mobile = false)
{
    // Needed only as the out parameter of Create. The workspace itself comes from the separate
    // open below, which uses the full path dir.file(name).
    com::Ptr<IWorkspaceName> created;
    // The text after << is evaluated only when the check fails, so errorText() takes the thread's
    // error just then and leaves it alone on success.
    EXPECT_EQ(factory(mobile)->Create(com::Bstr(u16(dir.path())).get(), com::Bstr(u16(name)).get(), nullptr,
                                      0, &created),
              S_OK)
        << narrow(errorText());
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(openWorkspace(dir.file(name), workspace, mobile), S_OK) << narrow(errorText());
    return workspace;
}

// A length of 0 means "not given" and leaves the engine's default.
inline com::Ptr<IField> field(const std::u16string& name, esriFieldType type, LONG length = 0)
{
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(com::Bstr(name).get());
    edit->put_Type(type);
    if (length)
        edit->put_Length(length);
    return com::Ptr<IField>(edit);
}

// Builds a geometry field without a spatial reference. A grid of 0 or less leaves the spatial
// index grid unset.
inline com::Ptr<IField> geometryField(const std::u16string& name, esriGeometryType type, bool hasZ = false,
                                      bool hasM = false, double grid = 0.0)
{
    com::Ptr<IGeometryDefEdit> def = create<IGeometryDefEdit>(CLSID_GeometryDef);
    def->put_GeometryType(type);
    def->put_HasZ(hasZ ? VARIANT_TRUE : VARIANT_FALSE);
    def->put_HasM(hasM ? VARIANT_TRUE : VARIANT_FALSE);
    if (grid > 0) {
        // The count comes first, since it makes room for the one grid whose size is then set at
        // index 0.
        def->put_GridCount(1);
        def->put_GridSize(0, grid);
    }
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(com::Bstr(name).get());
    edit->put_Type(esriFieldTypeGeometry);
    edit->putref_GeometryDef(com::Ptr<IGeometryDef>(def));
    return com::Ptr<IField>(edit);
}

// The fields are added in list order, with nothing put in: unlike the table helpers of the dataset
// tests, the caller must include the object ID field.
inline com::Ptr<IFields> fields(std::initializer_list<com::Ptr<IField>> list)
{
    com::Ptr<IFieldsEdit> edit = create<IFieldsEdit>(CLSID_Fields);
    for (const auto& f : list)
        edit->AddField(f);
    return com::Ptr<IFields>(edit);
}

// Creates the table from exactly the fields given and returns it. A failure is recorded with the
// engine's error text and the test goes on.
inline com::Ptr<ITable> createTable(IWorkspace* workspace, const std::u16string& name, IFields* tableFields)
{
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<ITable> table;
    EXPECT_EQ(features->CreateTable(com::Bstr(name).get(), tableFields, nullptr, nullptr, nullptr, &table),
              S_OK)
        << narrow(errorText());
    return table;
}

// The shape field is always named "Shape" in the call, so the geometry field in classFields must
// have that name, although geometryField accepts any.
inline com::Ptr<IFeatureClass> createFeatureClass(IWorkspace* workspace, const std::u16string& name,
                                                  IFields* classFields)
{
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<IFeatureClass> featureClass;
    EXPECT_EQ(features->CreateFeatureClass(com::Bstr(name).get(), classFields, nullptr, nullptr, esriFTSimple,
                                           com::Bstr(u"Shape").get(), nullptr, &featureClass),
              S_OK)
        << narrow(errorText());
    return featureClass;
}

inline com::Ptr<IPoint> point(double x, double y)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    p->PutCoords(x, y);
    return p;
}

inline com::Ptr<IEnvelope> envelope(double xmin, double ymin, double xmax, double ymax)
{
    com::Ptr<IEnvelope> e = create<IEnvelope>(CLSID_Envelope);
    e->PutCoords(xmin, ymin, xmax, ymax);
    return e;
}

inline com::Variant text(std::u16string_view value)
{
    return com::Variant(value);
}

// A blob value holding bytes, and the bytes a blob value holds.
inline com::Variant blobOf(const std::string& bytes)
{
    com::Ptr<IMemoryBlobStream> stream = create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
    stream->ImportMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size()));
    // The cast to IUnknown* selects the Variant constructor for objects, giving the VT_UNKNOWN
    // type that bytesOf looks for.
    return com::Variant(static_cast<IUnknown*>(stream.GetInterfacePtr()));
}

// Gives "<no blob>" when the value is null or not an object, so that a missing blob differs from
// an empty one. The bytes are copied by size, which keeps zero bytes inside them.
inline std::string bytesOf(const VARIANT& value)
{
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return "<no blob>";
    com::Ptr<IMemoryBlobStream> stream(value.punkVal);
    BYTE* memory = nullptr;
    ULONG size = 0;
    stream->get_Memory(&memory, &size);
    return std::string(reinterpret_cast<const char*>(memory), size);
}

// The rows a search gives, as their object IDs in order.
inline std::vector<LONG> searchOids(ITable* table, IQueryFilter* filter, HRESULT* result = nullptr)
{
    std::vector<LONG> oids;
    com::Ptr<ICursor> cursor;
    // VARIANT_FALSE asks for a non-recycling cursor, so each row is an object of its own and not
    // one that is refilled.
    HRESULT hr = table->Search(filter, VARIANT_FALSE, &cursor);
    if (result)
        *result = hr;
    // A search refused at once, for instance for a bad clause, gives an empty list; only the
    // result tells this apart from a search that found no rows.
    if (FAILED(hr))
        return oids;
    com::Ptr<IRow> row;
    // NextRow returns S_FALSE at the end of the rows and an error code on failure; both end the
    // loop.
    while ((hr = cursor->NextRow(&row)) == S_OK) {
        LONG oid = 0;
        row->get_OID(&oid);
        oids.push_back(oid);
    }
    // Turns the S_FALSE of a normal end into S_OK and keeps a real error. After an error half way,
    // the IDs read up to then are still returned.
    if (result)
        *result = FAILED(hr) ? hr : S_OK;
    return oids;
}

inline com::Ptr<IQueryFilter> whereFilter(const std::u16string& clause)
{
    com::Ptr<IQueryFilter> filter = create<IQueryFilter>(CLSID_QueryFilter);
    filter->put_WhereClause(com::Bstr(clause).get());
    return filter;
}

// Runs body in a child process (which must not touch the parent's open
// objects) and returns its exit code.
inline int inChildProcess(const std::function<int()>& body)
{
    // Output still in the stdio buffers would be copied into the child by fork and could then be
    // written twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            // An exception must not leave the child, or it would go on as a second copy of the
            // test program. It becomes exit code 98, so a body should not use that code for
            // itself.
            code = 98;
        }
        // _exit runs no static destructors or exit handlers, so the child does not tear down
        // objects it inherited. It does not flush stdio either: a body that prints must flush for
        // itself.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Gives -1 when a signal ended the child. Only the low eight bits of an exit code survive, so
    // a body returning 256 would be read as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace enginetest
