/*
 * Builds geodatabase content in small steps through COM interfaces, from the workspace down to
 * single rows and shapes. A caller opens a workspace, describes fields with makeField and
 * shapeField, joins them with makeFields to create a table or class, and then adds rows with
 * store. Engine results pass through check, which turns a failing HRESULT into a Failure, so
 * callers need no error codes of their own. Nothing is remembered between calls; objects travel as
 * com::Ptr values or plain interface pointers.
 */
#include "engineobjects.h"

#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "com/oledate.h"

#include <filesystem>

namespace samplegdb {

namespace fs = std::filesystem;

// FAILED holds for negative codes only, so S_FALSE passes as success. The code is printed as a
// signed decimal: E_FAIL, 0x80004005, appears as -2147467259.
void check(HRESULT hr, const std::string& what)
{
    if (FAILED(hr))
        throw Failure(what + " failed (HRESULT " + std::to_string(hr) + ")");
}

std::u16string utf16(const std::string& value)
{
    return std::u16string(value.begin(), value.end());
}

// GCS WGS 1984 in Esri well-known text.
constexpr const char16_t* kWgs84 =
    u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

com::Ptr<ISpatialReference> wgs84()
{
    auto reference =
        create<IESRISpatialReferenceGEN>(CLSID_GeographicCoordinateSystem, "the coordinate system");
    LONG read = 0;
    check(reference->ImportFromESRISpatialReference(text(kWgs84).get(), &read),
          "reading the coordinate system");
    com::Ptr<ISpatialReference> result(reference);
    // Heights in metres to the millimetre, measures to the thousandth.
    check(result->SetZFalseOriginAndUnits(-100000.0, 1000.0), "the Z domain");
    // With this origin and scale a measure of 1.25 is step (1.25 + 100000) * 1000 = 100001250.
    // Values below -100000 lie outside the domain.
    check(result->SetMFalseOriginAndUnits(-100000.0, 1000.0), "the M domain");
    return result;
}

com::Ptr<IField> makeField(const FieldSpec& spec)
{
    auto field = create<IFieldEdit>(CLSID_Field, "a field");
    check(field->put_Name(text(spec.name).get()), "naming a field");
    check(field->put_Type(spec.type), "a field's type");
    // A length of 0, an empty alias and a null domain each mean "not given": the setter is not
    // called and the new field keeps what the engine set.
    if (spec.length)
        check(field->put_Length(spec.length), "a field's length");
    if (!spec.alias.empty())
        check(field->put_AliasName(text(spec.alias).get()), "a field's alias");
    if (spec.domain)
        check(field->putref_Domain(spec.domain), "a field's domain");
    return com::Ptr<IField>(field);
}

com::Ptr<IField> shapeField(ISpatialReference* reference, esriGeometryType type, bool hasZ, bool hasM)
{
    auto definition = create<IGeometryDefEdit>(CLSID_GeometryDef, "a geometry definition");
    check(definition->put_GeometryType(type), "the geometry type");
    // VARIANT_TRUE is -1, not 1, so the bools are translated instead of passed through.
    check(definition->put_HasZ(hasZ ? VARIANT_TRUE : VARIANT_FALSE), "Z values");
    check(definition->put_HasM(hasM ? VARIANT_TRUE : VARIANT_FALSE), "measures");
    check(definition->putref_SpatialReference(reference), "the spatial reference");
    auto field = create<IFieldEdit>(CLSID_Field, "the shape field");
    check(field->put_Name(text(u"Shape").get()), "naming the shape field");
    check(field->put_Type(esriFieldTypeGeometry), "the shape field's type");
    check(field->putref_GeometryDef(com::Ptr<IGeometryDef>(definition)), "the shape field's definition");
    return com::Ptr<IField>(field);
}

com::Ptr<IFields> makeFields(const std::vector<com::Ptr<IField>>& list)
{
    auto fields = create<IFieldsEdit>(CLSID_Fields, "a field list");
    for (const auto& field : list)
        check(fields->AddField(field), "adding a field");
    return com::Ptr<IFields>(fields);
}

// Taking IUnknown lets the caller pass a table or a feature class alike; the subtypes interface is
// asked for here.
void addSubtypes(IUnknown* table, std::u16string_view field,
                 std::initializer_list<std::pair<LONG, std::u16string_view>> subtypes)
{
    com::Ptr<ISubtypes> edit(table);
    if (!edit)
        throw Failure("the class has no subtypes interface");
    check(edit->put_SubtypeFieldName(text(field).get()), "the subtype field");
    for (const auto& [code, name] : subtypes)
        check(edit->AddSubtype(code, text(name).get()), "adding a subtype");
    // The first entry becomes the default, so the list must not be empty. Codes 1 and 2 in that
    // order give the default 1.
    check(edit->put_DefaultSubtypeCode(subtypes.begin()->first), "the default subtype");
}

DATE date(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // The third member is the day of the week, which the conversion ignores. 15 March 2024, 09:30
    // becomes about 45366.3958, in days since 30 December 1899.
    SYSTEMTIME when{year, month, 0, day, hour, minute, second, 0};
    DATE value = 0;
    if (!SystemTimeToVariantTime(&when, &value))
        throw Failure("a sample date does not convert");
    return value;
}

com::Variant blob(std::string_view bytes)
{
    auto stream = create<IMemoryBlobStream>(CLSID_MemoryBlobStream, "a blob");
    // The length comes from the view and not from a terminator, so zero bytes within the data
    // count too.
    check(stream->ImportMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size())),
          "filling a blob");
    return com::Variant(static_cast<IUnknown*>(stream.GetInterfacePtr()));
}

LONG fieldIndex(ITable* table, std::u16string_view name)
{
    LONG index = -1;
    check(table->FindField(text(name).get(), &index), "finding a field");
    // A name that is not there is recognised by a negative index, apart from a failure of the call
    // itself, so both are tested.
    if (index < 0)
        throw Failure("the sample has no field " + std::string(name.begin(), name.end()));
    return index;
}

// The new row is filled first and reaches the table with Store at the end. Fields that values does
// not name are left alone. A shape can be given only if the row offers IFeature, that is, if the
// table belongs to a feature class.
void store(ITable* table, const Values& values, IGeometry* shape)
{
    com::Ptr<IRow> row;
    check(table->CreateRow(&row), "creating a row");
    for (const auto& [name, value] : values)
        check(row->put_Value(fieldIndex(table, name), value),
              "setting " + std::string(name.begin(), name.end()));
    if (shape)
        check(com::Ptr<IFeature>(row)->putref_Shape(shape), "setting a shape");
    check(row->Store(), "storing a row");
}

com::Ptr<IGeometry> pointShape(double x, double y, double z, double m, ISpatialReference* reference)
{
    auto point = create<IPoint>(CLSID_Point, "a point");
    check(point->putref_SpatialReference(reference), "the point's spatial reference");
    check(point->PutCoords(x, y), "the point's coordinates");
    // The awareness flags make Z and M part of the point. shapeField turns both on by default, so
    // a point for such a field needs both.
    check(com::Ptr<IZAware>(point)->put_ZAware(VARIANT_TRUE), "the point's Z awareness");
    check(point->put_Z(z), "the point's Z");
    check(com::Ptr<IMAware>(point)->put_MAware(VARIANT_TRUE), "the point's M awareness");
    check(point->put_M(m), "the point's measure");
    return com::Ptr<IGeometry>(point);
}

com::Ptr<IWorkspace> createFileGeodatabase(const std::string& path)
{
    const fs::path target(path);
    auto factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory, "the file geodatabase factory");
    // Create takes the folder and the name apart. A bare "sample.gdb" has no parent path, so the
    // current directory stands in for it.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    com::Ptr<IWorkspaceName> created;
    check(factory->Create(text(utf16(parent.string())).get(), text(utf16(target.filename().string())).get(),
                          nullptr, 0, &created),
          "creating the geodatabase");
    // The new geodatabase is then opened by its full path, given as the DATABASE connection
    // property.
    auto properties = create<IPropertySet>(CLSID_PropertySet, "a property set");
    check(properties->SetProperty(text(u"DATABASE").get(), com::Variant(std::u16string_view(utf16(path)))),
          "naming the geodatabase");
    com::Ptr<IWorkspace> workspace;
    check(factory->Open(properties, 0, &workspace), "opening the geodatabase");
    return workspace;
}

}  // namespace samplegdb
