// Geodatabase content made through the engine's own interfaces: the steps
// the sample geodatabases share (objects, fields, subtypes, rows, shapes).
// Every failed engine call throws Failure with what was being done.
#pragma once

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace samplegdb {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void check(HRESULT hr, const std::string& what);

template <class I>
com::Ptr<I> create(REFCLSID clsid, const char* what)
{
    com::Ptr<IUnknown> unknown;
    check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&unknown)),
          std::string("creating ") + what);
    com::Ptr<I> wanted(unknown);
    if (!wanted)
        throw Failure(std::string(what) + " lacks the interface asked for");
    return wanted;
}

inline com::Bstr text(std::u16string_view value)
{
    return com::Bstr(value);
}
std::u16string utf16(const std::string& value);

// A new file geodatabase at `path` (a folder ending in ".gdb" that does not
// exist yet), opened.
com::Ptr<IWorkspace> createFileGeodatabase(const std::string& path);

// GCS WGS 1984, heights in metres to the millimetre, measures to the
// thousandth.
com::Ptr<ISpatialReference> wgs84();

struct FieldSpec {
    std::u16string_view name;
    esriFieldType type;
    LONG length = 0;
    std::u16string_view alias = {};
    IDomain* domain = nullptr;
};

com::Ptr<IField> makeField(const FieldSpec& spec);
com::Ptr<IField> shapeField(ISpatialReference* reference, esriGeometryType type = esriGeometryPoint,
                            bool hasZ = true, bool hasM = true);
com::Ptr<IFields> makeFields(const std::vector<com::Ptr<IField>>& list);
void addSubtypes(IUnknown* table, std::u16string_view field,
                 std::initializer_list<std::pair<LONG, std::u16string_view>> subtypes);

DATE date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0);
com::Variant blob(std::string_view bytes);
LONG fieldIndex(ITable* table, std::u16string_view name);

using Values = std::vector<std::pair<std::u16string_view, com::Variant>>;
void store(ITable* table, const Values& values, IGeometry* shape = nullptr);

com::Ptr<IGeometry> pointShape(double x, double y, double z, double m, ISpatialReference* reference);

}  // namespace samplegdb
