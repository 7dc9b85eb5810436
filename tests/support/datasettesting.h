// Helpers of the dataset and geometry tests: a COM apartment, temporary
// folders, geodatabases, tables, feature classes and rows built through the
// engine's own interfaces, and the host objects (log file, session, geometry
// tools) that reading needs.
#pragma once

#include "core/geodbutilitycenter.h"
#include "core/readersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"
#include "orx/host/coordsys.h"
#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"
#include "orx/orxpluginutil.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace dstest {

namespace fs = std::filesystem;

// A folder of its own for each test.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("geodbds") {}
};

// Widens char by char with no decoding, so it is right only for ASCII. A UTF-8 "é", the two bytes
// C3 A9, would become two wrong code units instead of one.
inline std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
// The result is a temporary. Callers take .get() of it inside the call they make, where it lives
// until the end of that full expression; a pointer kept longer would dangle.
inline com::Bstr bstr(const std::u16string& text)
{
    return com::Bstr(text);
}

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    com::Ptr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              S_OK);
    return com::Ptr<I>(unknown);
}

// Creates the geodatabase and then opens it in a second step with the same factory. Create takes
// folder and name apart, while Open finds the database by its full path in the DATABASE property,
// so both must be built from the same two arguments.
inline com::Ptr<IWorkspace> makeGeodatabase(const std::string& folder, const std::string& name = "test.gdb")
{
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    com::Ptr<IWorkspaceName> created;
    EXPECT_EQ(factory->Create(bstr(u16(folder)).get(), bstr(u16(name)).get(), nullptr, 0, &created), S_OK);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    // The string view points into a temporary u16string, which lives until the end of this
    // statement; splitting the statement would leave the view dangling.
    properties->SetProperty(bstr(u"DATABASE").get(),
                            com::Variant(std::u16string_view(u16((fs::path(folder) / name).string()))));
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(factory->Open(properties, 0, &workspace), S_OK);
    return workspace;
}

// The unit factor is the number of radians in one degree (pi / 180), so coordinates in this system
// are in degrees.
inline const char16_t* kWgs84Text =
    u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

inline com::Ptr<ISpatialReference> wgs84()
{
    com::Ptr<IESRISpatialReferenceGEN> reference =
        create<IESRISpatialReferenceGEN>(CLSID_GeographicCoordinateSystem);
    // Only the HRESULT is checked; the count is here because the call needs somewhere to write it.
    LONG read = 0;
    EXPECT_EQ(reference->ImportFromESRISpatialReference(bstr(kWgs84Text).get(), &read), S_OK);
    return com::Ptr<ISpatialReference>(reference);
}

// Name and type must be given. A length of 0, an empty alias and a null domain mean "not given",
// and field() then leaves the engine's own default in place.
struct FieldSpec {
    std::u16string name;
    esriFieldType type;
    LONG length = 0;
    std::u16string alias = {};
    com::Ptr<IDomain> domain = nullptr;
};

// Builds the field through its edit interface and hands it out as the read interface. The optional
// setters are called only for values that were given, so {u"OBJECTID", esriFieldTypeOID} sets a
// name and a type and nothing else.
inline com::Ptr<IField> field(const FieldSpec& spec)
{
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(bstr(spec.name).get());
    edit->put_Type(spec.type);
    if (spec.length)
        edit->put_Length(spec.length);
    if (!spec.alias.empty())
        edit->put_AliasName(bstr(spec.alias).get());
    if (spec.domain)
        edit->putref_Domain(spec.domain);
    return com::Ptr<IField>(edit);
}

// The defaults describe a plain 2D point without a spatial reference.
struct ShapeSpec {
    esriGeometryType type = esriGeometryPoint;
    bool hasZ = false;
    bool hasM = false;
    com::Ptr<ISpatialReference> reference = nullptr;
};

// Builds a geometry field: the type, the Z and M flags and the reference go into a geometry
// definition, which the field then refers to. The field is named "Shape" because makeFeatureClass
// passes that same name as the shape field; the two must change together.
inline com::Ptr<IField> shapeField(const ShapeSpec& spec)
{
    com::Ptr<IGeometryDefEdit> def = create<IGeometryDefEdit>(CLSID_GeometryDef);
    def->put_GeometryType(spec.type);
    def->put_HasZ(spec.hasZ ? VARIANT_TRUE : VARIANT_FALSE);
    def->put_HasM(spec.hasM ? VARIANT_TRUE : VARIANT_FALSE);
    if (spec.reference)
        def->putref_SpatialReference(spec.reference);
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    edit->put_Name(bstr(u"Shape").get());
    edit->put_Type(esriFieldTypeGeometry);
    edit->putref_GeometryDef(com::Ptr<IGeometryDef>(def));
    return com::Ptr<IField>(edit);
}

// Fields are added in the order of the list, which makeTable and makeFeatureClass rely on to put
// the object ID first.
inline com::Ptr<IFields> fields(const std::vector<com::Ptr<IField>>& list)
{
    com::Ptr<IFieldsEdit> edit = create<IFieldsEdit>(CLSID_Fields);
    for (const auto& f : list)
        edit->AddField(f);
    return com::Ptr<IFields>(edit);
}

// Puts an OBJECTID field in front of the given ones, so the specs must not bring one of their own.
// With two specs the list passed to the engine is OBJECTID, first spec, second spec.
inline com::Ptr<ITable> makeTable(IWorkspace* workspace, const std::u16string& name,
                                  std::vector<FieldSpec> specs)
{
    std::vector<com::Ptr<IField>> list{field({u"OBJECTID", esriFieldTypeOID})};
    for (const FieldSpec& spec : specs)
        list.push_back(field(spec));
    com::Ptr<ITable> table;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(bstr(name).get(), fields(list), nullptr,
                                                                  nullptr, nullptr, &table),
              S_OK);
    return table;
}

// Like makeTable, but with the shape field in second place, so the specs follow from the third on.
// With a dataset the class is created inside it and the workspace argument is not used; without
// one it is created directly in the workspace.
inline com::Ptr<IFeatureClass> makeFeatureClass(IWorkspace* workspace, const std::u16string& name,
                                                const ShapeSpec& shape, std::vector<FieldSpec> specs = {},
                                                IFeatureDataset* dataset = nullptr)
{
    std::vector<com::Ptr<IField>> list{field({u"OBJECTID", esriFieldTypeOID}), shapeField(shape)};
    for (const FieldSpec& spec : specs)
        list.push_back(field(spec));
    com::Ptr<IFeatureClass> featureClass;
    // Both branches leave their result here so that one check covers them.
    HRESULT hr = S_OK;
    if (dataset)
        hr = dataset->CreateFeatureClass(bstr(name).get(), fields(list), nullptr, nullptr, esriFTSimple,
                                         bstr(u"Shape").get(), nullptr, &featureClass);
    else
        hr = com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureClass(
            bstr(name).get(), fields(list), nullptr, nullptr, esriFTSimple, bstr(u"Shape").get(), nullptr,
            &featureClass);
    EXPECT_EQ(hr, S_OK);
    return featureClass;
}

// Takes any object that offers IClass, so tables and feature classes both work. The index starts
// at -1, which is what comes back if FindField writes nothing.
inline LONG fieldIndex(IUnknown* table, const std::u16string& name)
{
    LONG index = -1;
    com::Ptr<IClass>(table)->FindField(bstr(name).get(), &index);
    return index;
}

// Stores a row with the given values (field name, value); returns its OID.
inline LONG insertRow(IUnknown* tableObject,
                      std::initializer_list<std::pair<std::u16string, com::Variant>> values,
                      IGeometry* shape = nullptr)
{
    // The caller may pass a feature class as well as a table, since the ITable interface is asked
    // of the object itself.
    com::Ptr<ITable> table(tableObject);
    com::Ptr<IRow> row;
    EXPECT_EQ(table->CreateRow(&row), S_OK);
    // The field is looked up by name for each value, and the name is added to a failure message
    // because the HRESULT alone would not tell which value was refused.
    for (const auto& [name, value] : values)
        EXPECT_EQ(row->put_Value(fieldIndex(table, name), value), S_OK)
            << std::string(name.begin(), name.end());
    // Only a row of a feature class has IFeature, so for a plain table the shape must stay null.
    if (shape) {
        EXPECT_EQ(com::Ptr<IFeature>(row)->putref_Shape(shape), S_OK);
    }
    // Values and shape are set before this call, since it is what writes the row; the object ID is
    // read after it.
    EXPECT_EQ(row->Store(), S_OK);
    LONG oid = 0;
    row->get_OID(&oid);
    return oid;
}

// Z and M are optionals, so the tests below ask whether a value was given and not whether it is
// nonzero: a z of 0.0 makes a Z-aware point at height 0, while no z leaves the point 2D.
inline com::Ptr<IPoint> point(double x, double y, std::optional<double> z = {}, std::optional<double> m = {},
                              ISpatialReference* reference = nullptr)
{
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    if (reference)
        p->putref_SpatialReference(reference);
    p->PutCoords(x, y);
    if (z) {
        // Awareness is switched on before the value is set, so that the point already carries a Z
        // when it gets one; M below follows the same order.
        com::Ptr<IZAware>(p)->put_ZAware(VARIANT_TRUE);
        p->put_Z(*z);
    }
    if (m) {
        com::Ptr<IMAware>(p)->put_MAware(VARIANT_TRUE);
        p->put_M(*m);
    }
    return p;
}

inline com::Ptr<IDataset> datasetOf(IUnknown* object)
{
    return com::Ptr<IDataset>(object);
}

// The host objects a reader has: log file, session (through the utility
// centre), plug-in-wide geometry tools; and a reader settings record.
class HostTest : public ::testing::Test {
protected:
    // Publishes the fixture's members through process-wide pointers: the utility centre gets the
    // log, services and coordinate systems, and the plug-in statics get the geometry tools and the
    // log. The reference added here is the one TearDown gives back. A derived fixture with its own
    // SetUp must call this one first.
    void SetUp() override
    {
        createUtilityCenter(&log, &services, &coordSys);
        utilityCenterInstance()->addRef();
        ORXPluginStatics::setGeometryTools(&orxhost::geometryTools());
        ORXPluginStatics::setLogFile(&log);
    }
    void TearDown() override
    {
        // The statics are cleared while the log they point to still exists, because the members
        // are destroyed only after TearDown has returned.
        ORXPluginStatics::reset();
        if (utilityCenterInstance())
            utilityCenterInstance()->release();
    }

    // The order of these members matters. C++ builds them from top to bottom and destroys them in
    // reverse, and the later ones take the address of the log or a reference to the session, so
    // moving the log or session down would hand out objects not yet built.
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostCoordSysManager coordSys{&log};
    GeodbReaderSettings settings{&log};
};

// Gives "<absent>" for an attribute the feature does not have, which keeps it apart from one that
// is present but empty.
inline std::string attribute(const IORXFeature& feature, const char* name)
{
    orxhost::HostString value;
    if (!feature.getAttribute(name, value))
        return "<absent>";
    return std::string(value.data(), value.length());
}

// Copies by length and not as a C string, because text in an encoding such as UTF-16 contains zero
// bytes that would otherwise cut it short.
inline std::string encoded(const IORXFeature& feature, const char* name, const char* encoding)
{
    orxhost::HostString value;
    if (!feature.getAttributeEncoded(name, encoding, value))
        return "<absent>";
    return std::string(value.data(), value.length());
}

}  // namespace dstest
