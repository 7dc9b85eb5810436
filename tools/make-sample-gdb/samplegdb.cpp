#include "samplegdb.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/oledate.h"
#include "com/variant.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace samplegdb {

namespace {

namespace fs = std::filesystem;

// A failed engine call ends the sample with what was being done.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void check(HRESULT hr, const std::string& what)
{
    if (FAILED(hr))
        throw Failure(what + " failed (HRESULT " + std::to_string(hr) + ")");
}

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

com::Bstr text(std::u16string_view value) { return com::Bstr(value); }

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
    auto reference = create<IESRISpatialReferenceGEN>(CLSID_GeographicCoordinateSystem, "the coordinate system");
    LONG read = 0;
    check(reference->ImportFromESRISpatialReference(text(kWgs84).get(), &read), "reading the coordinate system");
    com::Ptr<ISpatialReference> result(reference);
    // Heights in metres to the millimetre, measures to the thousandth.
    check(result->SetZFalseOriginAndUnits(-100000.0, 1000.0), "the Z domain");
    check(result->SetMFalseOriginAndUnits(-100000.0, 1000.0), "the M domain");
    return result;
}

com::Ptr<IDomain> codedDomain(IWorkspaceDomains* domains)
{
    auto domain = create<IDomain>(CLSID_CodedValueDomain, "the coded-value domain");
    check(domain->put_Name(text(u"SurfaceType").get()), "naming the coded-value domain");
    check(domain->put_Description(text(u"Surface of the access road").get()), "describing the domain");
    check(domain->put_FieldType(esriFieldTypeSmallInteger), "the domain's field type");
    com::Ptr<ICodedValueDomain> codes(domain);
    const std::pair<int16_t, std::u16string_view> entries[] = {{1, u"Paved"}, {2, u"Gravel"}, {3, u"Dirt track"}};
    for (const auto& [code, name] : entries)
        check(codes->AddCode(com::Variant(code), text(name).get()), "adding a code");
    LONG id = 0;
    check(domains->AddDomain(domain, &id), "adding the coded-value domain");
    return domain;
}

com::Ptr<IDomain> rangeDomain(IWorkspaceDomains* domains)
{
    auto domain = create<IDomain>(CLSID_RangeDomain, "the range domain");
    check(domain->put_Name(text(u"DepthRange").get()), "naming the range domain");
    check(domain->put_Description(text(u"Depth in metres").get()), "describing the domain");
    check(domain->put_FieldType(esriFieldTypeDouble), "the domain's field type");
    com::Ptr<IRangeDomain> range(domain);
    check(range->put_MinValue(com::Variant(0.0)), "the range's minimum");
    check(range->put_MaxValue(com::Variant(250.5)), "the range's maximum");
    LONG id = 0;
    check(domains->AddDomain(domain, &id), "adding the range domain");
    return domain;
}

struct FieldSpec {
    std::u16string_view name;
    esriFieldType type;
    LONG length = 0;
    std::u16string_view alias = {};
    IDomain* domain = nullptr;
};

com::Ptr<IField> makeField(const FieldSpec& spec)
{
    auto field = create<IFieldEdit>(CLSID_Field, "a field");
    check(field->put_Name(text(spec.name).get()), "naming a field");
    check(field->put_Type(spec.type), "a field's type");
    if (spec.length)
        check(field->put_Length(spec.length), "a field's length");
    if (!spec.alias.empty())
        check(field->put_AliasName(text(spec.alias).get()), "a field's alias");
    if (spec.domain)
        check(field->putref_Domain(spec.domain), "a field's domain");
    return com::Ptr<IField>(field);
}

com::Ptr<IField> shapeField(ISpatialReference* reference)
{
    auto definition = create<IGeometryDefEdit>(CLSID_GeometryDef, "a geometry definition");
    check(definition->put_GeometryType(esriGeometryPoint), "the geometry type");
    check(definition->put_HasZ(VARIANT_TRUE), "Z values");
    check(definition->put_HasM(VARIANT_TRUE), "measures");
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

void addSubtypes(IUnknown* table, std::initializer_list<std::pair<LONG, std::u16string_view>> subtypes)
{
    com::Ptr<ISubtypes> edit(table);
    if (!edit)
        throw Failure("the class has no subtypes interface");
    check(edit->put_SubtypeFieldName(text(u"Category").get()), "the subtype field");
    for (const auto& [code, name] : subtypes)
        check(edit->AddSubtype(code, text(name).get()), "adding a subtype");
    check(edit->put_DefaultSubtypeCode(subtypes.begin()->first), "the default subtype");
}

DATE date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0)
{
    SYSTEMTIME when{year, month, 0, day, hour, minute, second, 0};
    DATE value = 0;
    if (!SystemTimeToVariantTime(&when, &value))
        throw Failure("a sample date does not convert");
    return value;
}

com::Variant blob(std::string_view bytes)
{
    auto stream = create<IMemoryBlobStream>(CLSID_MemoryBlobStream, "a blob");
    check(stream->ImportMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size())),
          "filling a blob");
    return com::Variant(static_cast<IUnknown*>(stream.GetInterfacePtr()));
}

LONG fieldIndex(ITable* table, std::u16string_view name)
{
    LONG index = -1;
    check(table->FindField(text(name).get(), &index), "finding a field");
    if (index < 0)
        throw Failure("the sample has no field " + std::string(name.begin(), name.end()));
    return index;
}

using Values = std::vector<std::pair<std::u16string_view, com::Variant>>;

void store(ITable* table, const Values& values, IGeometry* shape = nullptr)
{
    com::Ptr<IRow> row;
    check(table->CreateRow(&row), "creating a row");
    for (const auto& [name, value] : values)
        check(row->put_Value(fieldIndex(table, name), value), "setting " + std::string(name.begin(), name.end()));
    if (shape)
        check(com::Ptr<IFeature>(row)->putref_Shape(shape), "setting a shape");
    check(row->Store(), "storing a row");
}

void makeInspections(IFeatureWorkspace* workspace, IDomain* coded, IDomain* range)
{
    const FieldSpec specs[] = {
        {u"OBJECTID", esriFieldTypeOID},
        {u"Surface", esriFieldTypeSmallInteger, 0, u"Road surface", coded},
        {u"Visits", esriFieldTypeInteger},
        {u"Rating", esriFieldTypeSingle},
        {u"Depth", esriFieldTypeDouble, 0, u"Depth (m)", range},
        {u"Inspector", esriFieldTypeString, 40},
        {u"InspectedOn", esriFieldTypeDate},
        {u"Photo", esriFieldTypeBlob},
        {u"SiteRef", esriFieldTypeGUID},
        {u"GlobalID", esriFieldTypeGlobalID},
        {u"Category", esriFieldTypeSmallInteger},
    };
    std::vector<com::Ptr<IField>> fields;
    for (const FieldSpec& spec : specs)
        fields.push_back(makeField(spec));
    com::Ptr<ITable> table;
    check(workspace->CreateTable(text(u"Inspections").get(), makeFields(fields), nullptr, nullptr, nullptr, &table),
          "creating the table");
    addSubtypes(table, {{1, u"Routine"}, {2, u"Emergency"}});

    store(table, {{u"Surface", com::Variant(int16_t{1})},
                  {u"Visits", com::Variant(int32_t{12})},
                  {u"Rating", com::Variant(4.5f)},
                  {u"Depth", com::Variant(12.75)},
                  {u"Inspector", com::Variant(u"Zo\u00eb M\u00fcller")},
                  {u"InspectedOn", com::Variant::fromDate(date(2024, 3, 15, 9, 30, 0))},
                  {u"Photo", blob(std::string_view("\x89PNG\r\n\x1a\n", 8))},
                  {u"SiteRef", com::Variant(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
                  {u"Category", com::Variant(int16_t{1})}});
    store(table, {{u"Surface", com::Variant(int16_t{2})},
                  {u"Visits", com::Variant(int32_t{3})},
                  {u"Rating", com::Variant(2.25f)},
                  {u"Depth", com::Variant(240.0)},
                  {u"Inspector", com::Variant(u"\u5c71\u7530 \u592a\u90ce")},
                  {u"InspectedOn", com::Variant::fromDate(date(2023, 11, 2))},
                  {u"Photo", blob(std::string_view("\0\1\2\3", 4))},
                  {u"SiteRef", com::Variant(u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")},
                  {u"Category", com::Variant(int16_t{2})}});
    store(table, {{u"Category", com::Variant(int16_t{1})}});  // every other value null
}

struct Well {
    std::u16string_view name;
    double x, y, z, m;
    int16_t surface;
    double depth;
    int16_t category;
};

constexpr Well kWells[] = {
    {u"Limmat", 8.5417, 47.3769, 408.0, 0.0, 1, 35.5, 1},
    {u"Sihl", 8.5275, 47.3686, 412.5, 1.25, 2, 120.0, 2},
    {u"Glatt", 8.5750, 47.4100, 430.0, 2.5, 3, 250.5, 1},
    {u"T\u00f6ss", 8.7240, 47.4990, 441.75, 3.75, 1, 8.0, 2},
};

com::Ptr<IGeometry> pointShape(double x, double y, double z, double m, ISpatialReference* reference)
{
    auto point = create<IPoint>(CLSID_Point, "a point");
    check(point->putref_SpatialReference(reference), "the point's spatial reference");
    check(point->PutCoords(x, y), "the point's coordinates");
    check(com::Ptr<IZAware>(point)->put_ZAware(VARIANT_TRUE), "the point's Z awareness");
    check(point->put_Z(z), "the point's Z");
    check(com::Ptr<IMAware>(point)->put_MAware(VARIANT_TRUE), "the point's M awareness");
    check(point->put_M(m), "the point's measure");
    return com::Ptr<IGeometry>(point);
}

void makeWells(IFeatureWorkspace* workspace, IDomain* coded, IDomain* range, long points)
{
    com::Ptr<ISpatialReference> reference = wgs84();
    const std::vector<com::Ptr<IField>> fields = {
        makeField({u"OBJECTID", esriFieldTypeOID}),
        shapeField(reference),
        makeField({u"Name", esriFieldTypeString, 30}),
        makeField({u"Surface", esriFieldTypeSmallInteger, 0, u"Road surface", coded}),
        makeField({u"Depth", esriFieldTypeDouble, 0, u"Depth (m)", range}),
        makeField({u"Category", esriFieldTypeSmallInteger}),
    };
    com::Ptr<IFeatureClass> featureClass;
    check(workspace->CreateFeatureClass(text(u"Wells").get(), makeFields(fields), nullptr, nullptr, esriFTSimple,
                                        text(u"Shape").get(), nullptr, &featureClass),
          "creating the point feature class");
    addSubtypes(featureClass, {{1, u"Drinking water"}, {2, u"Monitoring"}});
    com::Ptr<ITable> table(featureClass);

    com::Ptr<IFeatureClassLoad> load(featureClass);
    if (load && points > 1000)
        check(load->put_LoadOnlyMode(VARIANT_TRUE), "load-only mode");
    com::Ptr<ITransactions> transactions(workspace);
    if (transactions)
        check(transactions->StartTransaction(), "starting a transaction");
    com::Ptr<ICursor> inserter;
    check(table->Insert(VARIANT_TRUE, &inserter), "opening an insert cursor");
    com::Ptr<IRowBuffer> buffer;
    check(table->CreateRowBuffer(&buffer), "creating a row buffer");
    const LONG nameField = fieldIndex(table, u"Name");
    const LONG surfaceField = fieldIndex(table, u"Surface");
    const LONG depthField = fieldIndex(table, u"Depth");
    const LONG categoryField = fieldIndex(table, u"Category");
    for (long i = 0; i < points; ++i) {
        const bool named = i < static_cast<long>(std::size(kWells));
        const Well well = named ? kWells[i]
                                : Well{u"", 8.0 + static_cast<double>(i % 1000) * 0.001,
                                       47.0 + static_cast<double>(i / 1000) * 0.001, 400.0 + static_cast<double>(i % 97),
                                       static_cast<double>(i), static_cast<int16_t>(1 + i % 3),
                                       static_cast<double>(i % 250), static_cast<int16_t>(1 + i % 2)};
        std::u16string name = named ? std::u16string(well.name) : u"Well " + utf16(std::to_string(i + 1));
        check(buffer->put_Value(nameField, com::Variant(std::u16string_view(name))), "a well's name");
        check(buffer->put_Value(surfaceField, com::Variant(well.surface)), "a well's surface");
        check(buffer->put_Value(depthField, com::Variant(well.depth)), "a well's depth");
        check(buffer->put_Value(categoryField, com::Variant(well.category)), "a well's category");
        check(com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(pointShape(well.x, well.y, well.z, well.m, reference)),
              "a well's shape");
        com::Variant oid;
        check(inserter->InsertRow(buffer, oid.out()), "inserting a well");
    }
    check(inserter->Flush(), "writing the wells");
    if (transactions)
        check(transactions->CommitTransaction(), "committing the points");
    if (load && points > 1000)
        check(load->put_LoadOnlyMode(VARIANT_FALSE), "ending load-only mode");
}

} // namespace

std::string createSampleGeodatabase(const std::string& path, long points)
{
    const fs::path target(path);
    if (target.extension() != ".gdb")
        return "the sample's name must end in .gdb: " + path;
    std::error_code ec;
    if (fs::exists(target, ec))
        return "the sample exists already: " + path;
    if (points < 4)
        points = 4;
    try {
        auto factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory, "the file geodatabase factory");
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        com::Ptr<IWorkspaceName> created;
        check(factory->Create(text(utf16(parent.string())).get(), text(utf16(target.filename().string())).get(),
                              nullptr, 0, &created),
              "creating the geodatabase");
        auto properties = create<IPropertySet>(CLSID_PropertySet, "a property set");
        check(properties->SetProperty(text(u"DATABASE").get(), com::Variant(std::u16string_view(utf16(path)))),
              "naming the geodatabase");
        com::Ptr<IWorkspace> workspace;
        check(factory->Open(properties, 0, &workspace), "opening the geodatabase");
        com::Ptr<IWorkspaceDomains> domains(workspace);
        com::Ptr<IFeatureWorkspace> features(workspace);
        if (!domains || !features)
            return "the geodatabase lacks the domain or feature workspace interface";
        com::Ptr<IDomain> coded = codedDomain(domains);
        com::Ptr<IDomain> range = rangeDomain(domains);
        makeInspections(features, coded, range);
        makeWells(features, coded, range, points);
    } catch (const Failure& failure) {
        return failure.what();
    } catch (const com::ComError& error) {
        return "an engine object was missing (HRESULT " + std::to_string(error.Error()) + ")";
    }
    return {};
}

} // namespace samplegdb
