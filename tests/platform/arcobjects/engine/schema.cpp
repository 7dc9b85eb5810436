// Tables, feature classes and feature datasets: their fields as created and
// as read back after the geodatabase was closed, names, listing order and
// the refusals of invalid schemas.
#include "enginetesting.h"

#include "arcobjects/engine/catalog.h"

#include "com/fault.h"
#include "com/object.h"

using namespace enginetest;

namespace {

// Exercises the engine's schema handling through its COM interfaces, checking both the result
// codes and the state that can be read back afterwards. One array of field specifications drives a
// helper that builds a field list and another that checks it, so the same expectations run against
// a table just created and against the same table reopened. Tests that need a geodatabase make
// their own in a temporary directory, and none relies on another's data. Where persistence is
// tested, the interface pointers into the geodatabase are let go before it is opened again. A
// small class extension defined here records what its owning class hands it, for the test that
// registers it.
struct FieldSpec {
    const char16_t* name;
    esriFieldType type;
    // Passed on when the field is created. On reading back, zero means the reported length is not
    // compared, while a value such as 40 for Label must come back unchanged.
    LONG length;
    // What get_VarType has to report. It is never given to the engine at creation, so it must
    // follow from the field type alone.
    VARTYPE varType;
};

// The position in this array is also the field's index in the table. The schema check relies on
// that in its loop and also addresses OBJECTID as 0 and GlobalID as 10, so a new entry placed
// before GlobalID means changing that number too.
const FieldSpec kEveryType[] = {
    {u"OBJECTID", esriFieldTypeOID, 0, VT_I4},         {u"Small", esriFieldTypeSmallInteger, 0, VT_I2},
    {u"Whole", esriFieldTypeInteger, 0, VT_I4},        {u"Big", esriFieldTypeBigInteger, 0, VT_I8},
    {u"Single", esriFieldTypeSingle, 0, VT_R4},        {u"Real", esriFieldTypeDouble, 0, VT_R8},
    {u"Label", esriFieldTypeString, 40, VT_BSTR},      {u"Stamp", esriFieldTypeDate, 0, VT_DATE},
    {u"Bytes", esriFieldTypeBlob, 0, VT_UNKNOWN},      {u"Guid", esriFieldTypeGUID, 38, VT_BSTR},
    {u"GlobalID", esriFieldTypeGlobalID, 38, VT_BSTR}, {u"Document", esriFieldTypeXML, 0, VT_BSTR},
};

// Adds the array's twelve fields in order and then Note, which is therefore field 12 of 13. Note
// carries the properties the array has no column for: alias, default value and nullability.
com::Ptr<IFields> everyTypeFields()
{
    com::Ptr<IFieldsEdit> edit = create<IFieldsEdit>(CLSID_Fields);
    for (const FieldSpec& spec : kEveryType)
        edit->AddField(field(spec.name, spec.type, spec.length));
    com::Ptr<IField> aliased = field(u"Note", esriFieldTypeString, 10);
    // Converting to IFieldEdit asks the same object for its editing interface, so what is set
    // through these temporaries is seen through `aliased` when it is added below.
    com::Ptr<IFieldEdit>(aliased)->put_AliasName(com::Bstr(u"A note").get());
    com::Ptr<IFieldEdit>(aliased)->put_DefaultValue(text(u"none"));
    com::Ptr<IFieldEdit>(aliased)->put_IsNullable(VARIANT_FALSE);
    edit->AddField(aliased);
    return com::Ptr<IFields>(edit);
}

// Used both before closing and after reopening, so it must depend only on what the table itself
// reports. A failed ASSERT here leaves this helper only; the calling test carries on after it.
void expectEveryTypeSchema(ITable* table)
{
    com::Ptr<IFields> fields;
    ASSERT_EQ(table->get_Fields(&fields), S_OK);
    LONG count = 0;
    fields->get_FieldCount(&count);
    // Twelve array entries plus Note make 13. The check is fatal because the code below indexes
    // both the array and the field list by position.
    ASSERT_EQ(count, static_cast<LONG>(std::size(kEveryType)) + 1);
    for (LONG i = 0; i < count - 1; ++i) {
        const FieldSpec& spec = kEveryType[i];
        com::Ptr<IField> f;
        fields->get_Field(i, &f);
        com::Bstr name;
        esriFieldType type;
        LONG varType = 0, length = 0;
        f->get_Name(name.out());
        f->get_Type(&type);
        f->get_VarType(&varType);
        f->get_Length(&length);
        EXPECT_EQ(name.view(), spec.name);
        EXPECT_EQ(type, spec.type) << narrow(spec.name);
        EXPECT_EQ(varType, spec.varType) << narrow(spec.name);
        // Only Label (40), Guid (38) and GlobalID (38) state a length; for the others the reported
        // length is left open.
        if (spec.length) {
            EXPECT_EQ(length, spec.length) << narrow(spec.name);
        }
    }
    com::Ptr<IField> note;
    fields->get_Field(count - 1, &note);
    com::Bstr alias;
    note->get_AliasName(alias.out());
    EXPECT_EQ(alias.view(), u"A note");
    com::Variant def;
    note->get_DefaultValue(&def);
    // The variant is a union, so its type has to be established before bstrVal is read as a
    // string. That is why this check is fatal.
    ASSERT_EQ(def.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(def.bstrVal), u"none");
    // Starts at the opposite of the expected value, so a getter that succeeds without writing its
    // result would be caught.
    VARIANT_BOOL nullable = VARIANT_TRUE;
    note->get_IsNullable(&nullable);
    EXPECT_EQ(nullable, VARIANT_FALSE);
    // The object-ID and global-ID fields are the engine's to fill.
    com::Ptr<IField> oid, globalId;
    fields->get_Field(0, &oid);
    fields->get_Field(10, &globalId);
    VARIANT_BOOL editable = VARIANT_TRUE;
    oid->get_Editable(&editable);
    EXPECT_EQ(editable, VARIANT_FALSE);
    globalId->get_Editable(&editable);
    EXPECT_EQ(editable, VARIANT_FALSE);
}

TEST(Schema, ATableWithEveryFieldTypeKeepsItsSchemaAcrossReopening)
{
    TempDir dir;
    {
        // These pointers live in the inner block so that they are released at its end. One kept
        // beyond it could hold the geodatabase open, and the second check would no longer show
        // what was read from disk.
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "schema.gdb");
        com::Ptr<ITable> table = createTable(workspace, u"Everything", everyTypeFields());
        ASSERT_TRUE(table);
        expectEveryTypeSchema(table);
        com::Bstr oidName;
        table->get_OIDFieldName(oidName.out());
        EXPECT_EQ(oidName.view(), u"OBJECTID");
    }
    // Everything is closed now; the schema comes from the catalog.
    com::Ptr<IWorkspace> reopened;
    ASSERT_EQ(openWorkspace(dir.file("schema.gdb"), reopened), S_OK);
    com::Ptr<ITable> table;
    // The table was created as "Everything" and is asked for in lower case. The name read further
    // down must still have its original capitals, so the lookup ignores case without changing the
    // stored name.
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(reopened)->OpenTable(com::Bstr(u"everything").get(), &table), S_OK)
        << "names are found without regard to case";
    expectEveryTypeSchema(table);
    com::Ptr<IDataset> dataset(table);
    com::Bstr name;
    dataset->get_Name(name.out());
    EXPECT_EQ(name.view(), u"Everything");
    esriDatasetType type;
    dataset->get_Type(&type);
    EXPECT_EQ(type, esriDTTable);
    // A conversion to an interface the object does not support leaves the pointer null, which
    // makes this a test for the interface.
    EXPECT_FALSE(com::Ptr<IFeatureClass>(table)) << "a table is no feature class";
}

// Each case is one CreateTable call that must fail with a particular code. The final listing then
// shows that the refused calls left no dataset in the workspace.
TEST(Schema, InvalidSchemasAreRefusedWithTheirReason)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "refusals.gdb");
    com::Ptr<IFeatureWorkspace> features(workspace);
    // Serves the "existing name" case and is the one dataset expected in the listing at the end.
    createTable(workspace, u"Taken", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    // `what` only labels failures. Two cases turn on letter case: "TAKEN" collides with the table
    // "Taken", and field "a" repeats field "A" even though their types differ.
    struct Case {
        const char* what;
        std::u16string name;
        com::Ptr<IFields> fields;
        HRESULT expected;
    } cases[] = {
        {"existing name", u"TAKEN", fields({field(u"OBJECTID", esriFieldTypeOID)}),
         fdo::E_TABLE_ALREADY_EXISTS},
        {"name with a blank", u"Bad Name", fields({field(u"OBJECTID", esriFieldTypeOID)}),
         fdo::E_INVALID_TABLE_NAME},
        {"name with a quote", u"x\"y", fields({field(u"OBJECTID", esriFieldTypeOID)}),
         fdo::E_INVALID_TABLE_NAME},
        {"reserved word", u"select", fields({field(u"OBJECTID", esriFieldTypeOID)}),
         fdo::E_INVALID_TABLE_NAME},
        {"catalog prefix", u"gdb_datasets", fields({field(u"OBJECTID", esriFieldTypeOID)}),
         fdo::E_INVALID_TABLE_NAME},
        {"leading digit", u"1st", fields({field(u"OBJECTID", esriFieldTypeOID)}), fdo::E_INVALID_TABLE_NAME},
        {"no object ID", u"NoOid", fields({field(u"A", esriFieldTypeInteger)}), fdo::E_INVALID_FIELD},
        {"two object IDs", u"TwoOids",
         fields({field(u"OBJECTID", esriFieldTypeOID), field(u"OID2", esriFieldTypeOID)}),
         fdo::E_INVALID_FIELD},
        {"repeated field", u"Repeated",
         fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger),
                 field(u"a", esriFieldTypeDouble)}),
         fdo::E_INVALID_FIELD},
        {"field name with a semicolon", u"BadField",
         fields({field(u"OBJECTID", esriFieldTypeOID), field(u"a;drop", esriFieldTypeInteger)}),
         fdo::E_INVALID_FIELD},
        {"geometry in a table", u"Shapely",
         fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint)}),
         fdo::E_INVALID_FIELD},
    };
    for (Case& c : cases) {
        // Declared inside the loop so that each case starts with a null pointer, and the check
        // that nothing was returned cannot be affected by an earlier case.
        com::Ptr<ITable> table;
        EXPECT_EQ(features->CreateTable(com::Bstr(c.name).get(), c.fields, nullptr, nullptr, nullptr, &table),
                  c.expected)
            << c.what;
        EXPECT_FALSE(table) << c.what;
        EXPECT_FALSE(errorText().empty()) << c.what;
    }
    // Nothing half made is left behind.
    com::Ptr<IEnumDatasetName> names;
    workspace->get_DatasetNames(esriDTAny, &names);
    int count = 0;
    com::Ptr<IDatasetName> name;
    while (names->Next(&name) == S_OK)
        ++count;
    // The one is "Taken"; any of the eleven refused tables that had been entered in the catalog
    // would raise the count.
    EXPECT_EQ(count, 1);
}

// Creation order is Zeta, Transport, Roads, Alpha. Sorting by name would put Alpha first, so the
// expected list can only match creation order, and Roads must be missing from the top level
// because it belongs to Transport.
TEST(Schema, DatasetsAreListedInCreationOrderWithFeatureDatasetsHoldingTheirClasses)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "listing.gdb");
    com::Ptr<IFeatureWorkspace> features(workspace);
    createTable(workspace, u"Zeta", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<IFeatureDataset> transport;
    ASSERT_EQ(features->CreateFeatureDataset(com::Bstr(u"Transport").get(), nullptr, &transport), S_OK);
    com::Ptr<IFeatureClass> roads;
    // Creating the class through the feature dataset, not through the workspace, is what makes it
    // a member of Transport.
    ASSERT_EQ(
        transport->CreateFeatureClass(
            com::Bstr(u"Roads").get(),
            fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPolyline)}),
            nullptr, nullptr, esriFTSimple, com::Bstr(u"Shape").get(), nullptr, &roads),
        S_OK)
        << narrow(errorText());
    createFeatureClass(
        workspace, u"Alpha",
        fields({field(u"OBJECTID", esriFieldTypeOID), geometryField(u"Shape", esriGeometryPoint)}));

    // Reads from the enumerator's present position to its end and leaves it there. An enumerator
    // that has been listed must be reset before it is used again, as is done with `top` below.
    auto list = [](IEnumDatasetName* names) {
        std::vector<std::pair<std::u16string, esriDatasetType>> out;
        com::Ptr<IDatasetName> name;
        while (names->Next(&name) == S_OK) {
            com::Bstr text;
            esriDatasetType type;
            name->get_Name(text.out());
            name->get_Type(&type);
            out.emplace_back(text.str(), type);
        }
        return out;
    };
    com::Ptr<IEnumDatasetName> top;
    ASSERT_EQ(workspace->get_DatasetNames(esriDTAny, &top), S_OK);
    using Entry = std::pair<std::u16string, esriDatasetType>;
    EXPECT_EQ(list(top), (std::vector<Entry>{{u"Zeta", esriDTTable},
                                             {u"Transport", esriDTFeatureDataset},
                                             {u"Alpha", esriDTFeatureClass}}));
    com::Ptr<IEnumDatasetName> tables;
    workspace->get_DatasetNames(esriDTTable, &tables);
    // Asking for one type filters the top level: the feature dataset and the feature class drop
    // out and only Zeta is left.
    EXPECT_EQ(list(tables), (std::vector<Entry>{{u"Zeta", esriDTTable}}));

    // The feature dataset's name lists its classes.
    top->Reset();
    com::Ptr<IDatasetName> name;
    // The first step yields Zeta and the second Transport, so `name` ends on the feature dataset.
    // Creating another dataset before Transport would break this.
    top->Next(&name);
    top->Next(&name);
    com::Ptr<IFeatureDatasetName> datasetName(name);
    ASSERT_TRUE(datasetName);
    com::Ptr<IEnumDatasetName> classes;
    datasetName->get_FeatureClassNames(&classes);
    EXPECT_EQ(list(classes), (std::vector<Entry>{{u"Roads", esriDTFeatureClass}}));
    com::Ptr<IFeatureDataset> parent;
    roads->get_FeatureDataset(&parent);
    // COM defines object identity by the IUnknown pointer. Pointers to other interfaces of one
    // object may differ, so both sides are converted before they are compared.
    EXPECT_EQ(com::Ptr<IUnknown>(parent.GetInterfacePtr()), com::Ptr<IUnknown>(transport.GetInterfacePtr()));

    // A class opened by name is the object already shown.
    com::Ptr<IFeatureClass> again;
    // The workspace finds the class by its bare name, in any letter case, although it lies inside
    // Transport.
    ASSERT_EQ(features->OpenFeatureClass(com::Bstr(u"ROADS").get(), &again), S_OK);
    EXPECT_EQ(com::Ptr<IUnknown>(again.GetInterfacePtr()), com::Ptr<IUnknown>(roads.GetInterfacePtr()));
}

// Covers a name that does not exist at all and a name that exists as another kind of dataset. In
// both situations the caller gets a "not found" code, not a type error.
TEST(Schema, OpeningWhatIsNotThereGivesNotFound)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "open.gdb");
    com::Ptr<IFeatureWorkspace> features(workspace);
    createTable(workspace, u"OnlyTable", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<ITable> table;
    EXPECT_EQ(features->OpenTable(com::Bstr(u"Missing").get(), &table), fdo::E_TABLE_NOT_FOUND);
    // The error text must name the table asked for, so a caller can tell which lookup failed.
    EXPECT_NE(errorText().find(u"Missing"), std::u16string::npos);
    com::Ptr<IFeatureClass> featureClass;
    // "OnlyTable" exists but has no geometry, and opening it as a feature class gives the same
    // code as a missing table. Opening it as a feature dataset below gives that kind's own code.
    EXPECT_EQ(features->OpenFeatureClass(com::Bstr(u"OnlyTable").get(), &featureClass),
              fdo::E_TABLE_NOT_FOUND);
    com::Ptr<IFeatureDataset> dataset;
    EXPECT_EQ(features->OpenFeatureDataset(com::Bstr(u"OnlyTable").get(), &dataset),
              fdo::E_FEATURE_DATASET_NOT_FOUND);
}

TEST(Schema, FeatureClassKeepsItsGeometryDefinitionAndGrid)
{
    TempDir dir;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "fc.gdb");
        // The two true flags and 25.0 are what the checks after reopening expect as HasZ, HasM and
        // the size of grid 0.
        com::Ptr<IFeatureClass> fc =
            createFeatureClass(workspace, u"Wells",
                               fields({field(u"OBJECTID", esriFieldTypeOID),
                                       geometryField(u"Shape", esriGeometryPoint, true, true, 25.0)}));
        ASSERT_TRUE(fc);
    }
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file("fc.gdb"), workspace), S_OK);
    com::Ptr<IFeatureClass> fc;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"Wells").get(), &fc), S_OK);
    LONG shapeType = 0;
    fc->get_ShapeType(&shapeType);
    EXPECT_EQ(shapeType, esriGeometryPoint);
    com::Bstr shapeName;
    fc->get_ShapeFieldName(shapeName.out());
    EXPECT_EQ(shapeName.view(), u"Shape");
    com::Ptr<IFields> fields;
    fc->get_Fields(&fields);
    LONG index = -1;
    fields->FindField(com::Bstr(u"shape").get(), &index);
    // OBJECTID is field 0, so the shape field is 1. It is looked up in lower case, and the check
    // is fatal because the index is used to fetch the field.
    ASSERT_EQ(index, 1);
    com::Ptr<IField> shape;
    fields->get_Field(index, &shape);
    com::Ptr<IGeometryDef> def;
    shape->get_GeometryDef(&def);
    ASSERT_TRUE(def);
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    def->get_HasZ(&hasZ);
    def->get_HasM(&hasM);
    EXPECT_EQ(hasZ, VARIANT_TRUE);
    EXPECT_EQ(hasM, VARIANT_TRUE);
    LONG grids = 0;
    double size = 0;
    def->get_GridCount(&grids);
    def->get_GridSize(0, &size);
    EXPECT_EQ(grids, 1);
    EXPECT_EQ(size, 25.0);
    // The geometry definition of an existing class changes its grid only.
    com::Ptr<IGeometryDefEdit> edit(def);
    EXPECT_EQ(edit->put_HasZ(VARIANT_FALSE), fdo::E_INVALID_FIELD);
    // Going from one grid to three makes indexes 0 to 2 valid. Hence the size at index 1 can be
    // set next, while index 3 is one past the end and is refused.
    EXPECT_EQ(edit->put_GridCount(3), S_OK);
    EXPECT_EQ(edit->put_GridSize(1, 75.0), S_OK);
    EXPECT_EQ(edit->put_GridSize(3, 1.0), E_INVALIDARG);
    // The field list is fetched again from the class, so the values below show that the edits
    // reached the class and not just the definition object that was edited.
    com::Ptr<IFields> fresh;
    fc->get_Fields(&fresh);
    com::Ptr<IField> freshShape;
    fresh->get_Field(1, &freshShape);
    com::Ptr<IGeometryDef> freshDef;
    freshShape->get_GeometryDef(&freshDef);
    freshDef->get_GridCount(&grids);
    freshDef->get_GridSize(1, &size);
    EXPECT_EQ(grids, 3);
    EXPECT_EQ(size, 75.0);
}

// Adds a field to a table that already holds a row, then deletes it. The row is what makes
// nullability and the default value matter.
TEST(Schema, FieldsAddedAndDeletedLaterChangeTheTable)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "alter.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Parcels", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<IRow> row;
    // CreateRow alone is enough for the row to exist: nothing is stored explicitly, yet GetRow
    // finds object ID 1 further down.
    table->CreateRow(&row);
    com::Ptr<IField> owner = field(u"Owner", esriFieldTypeString, 20);
    com::Ptr<IFieldEdit>(owner)->put_IsNullable(VARIANT_FALSE);
    // A field that allows no nulls and has no default would leave the existing row without a
    // permitted value, so it is refused.
    EXPECT_EQ(table->AddField(owner), fdo::E_INVALID_FIELD) << "existing rows need a default";
    // The same field object is offered again with only the default added, so the default alone
    // turns the refusal into success.
    com::Ptr<IFieldEdit>(owner)->put_DefaultValue(text(u"nobody"));
    ASSERT_EQ(table->AddField(owner), S_OK) << narrow(errorText());
    // Differs from "Owner" in letter case and type only; field names are unique without regard to
    // case.
    EXPECT_EQ(table->AddField(field(u"OWNER", esriFieldTypeInteger)), fdo::E_INVALID_FIELD);

    LONG index = -1;
    table->FindField(com::Bstr(u"Owner").get(), &index);
    ASSERT_EQ(index, 1);
    com::Ptr<IRow> again;
    ASSERT_EQ(table->GetRow(1, &again), S_OK);
    com::Variant value;
    again->get_Value(index, &value);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(com::bstrView(value.bstrVal), u"nobody") << "rows there get the default";

    com::Ptr<IFields> fieldsNow;
    table->get_Fields(&fieldsNow);
    com::Ptr<IField> oid;
    fieldsNow->get_Field(0, &oid);
    // The object-ID field cannot be removed, whereas the added field can.
    EXPECT_EQ(table->DeleteField(oid), fdo::E_INVALID_FIELD);
    EXPECT_EQ(table->DeleteField(owner), S_OK);
    // `index` still holds 1 from the earlier search, so a search that finds nothing must itself
    // write -1.
    table->FindField(com::Bstr(u"Owner").get(), &index);
    EXPECT_EQ(index, -1);
}

// The shape field moves when a field before it goes: rows found through the
// class before and after still give and take their shapes.
TEST(Schema, ShapesAreFoundAfterAFieldBeforeTheShapeIsDeleted)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "moved.gdb");
    com::Ptr<IField> owner = field(u"Owner", esriFieldTypeString, 20);
    // The fields stand as OBJECTID 0, Owner 1, Shape 2. Deleting Owner moves Shape to 1, which
    // would mislead any code that still used the old index.
    com::Ptr<IFeatureClass> fc = createFeatureClass(
        workspace, u"Wells",
        fields({field(u"OBJECTID", esriFieldTypeOID), owner, geometryField(u"Shape", esriGeometryPoint)}));
    ASSERT_TRUE(fc);
    // Creates and stores a point feature whose x identifies it. The fatal checks leave only this
    // lambda, not the test.
    auto store = [&](double x) {
        com::Ptr<IFeature> feature;
        ASSERT_EQ(fc->CreateFeature(&feature), S_OK);
        ASSERT_EQ(feature->putref_Shape(com::Ptr<IGeometry>(point(x, 1.0))), S_OK) << narrow(errorText());
        ASSERT_EQ(feature->Store(), S_OK) << narrow(errorText());
    };
    // Uses EXPECT because the fatal checks expand to a return without a value, which a lambda
    // returning a double cannot contain. If the shape is null or no point, the result stays -1.0,
    // which no stored feature has.
    auto shapeX = [&](LONG oid) {
        com::Ptr<IFeature> feature;
        EXPECT_EQ(fc->GetFeature(oid, &feature), S_OK);
        com::Ptr<IGeometry> shape;
        EXPECT_EQ(feature->get_Shape(&shape), S_OK);
        double x = -1.0;
        if (com::Ptr<IPoint> p = shape)
            p->get_X(&x);
        return x;
    };
    store(5.0);
    EXPECT_EQ(shapeX(1), 5.0);
    // Feature 1 is read before and after this deletion, and feature 2 is both written and read
    // after it, so old and new rows are each tried with the moved field.
    ASSERT_EQ(com::Ptr<ITable>(fc)->DeleteField(owner), S_OK) << narrow(errorText());
    EXPECT_EQ(shapeX(1), 5.0);
    store(7.0);
    EXPECT_EQ(shapeX(2), 7.0);
    com::Ptr<IFields> now;
    fc->get_Fields(&now);
    LONG index = -1;
    now->FindField(com::Bstr(u"Shape").get(), &index);
    EXPECT_EQ(index, 1);
}
// The shape field's place, remembered by the record, is trusted only while
// the field there has the shape field's name: names of every length, unlike
// in any one unit, are told apart.
TEST(Schema, TheRememberedShapeFieldNameIsComparedUnitByUnit)
{
    // Runs over every prefix of the ten-unit name, from the empty string to the whole; length 5,
    // for example, gives "Shape".
    for (size_t length = 0; length <= 10; ++length) {
        const std::u16string name = std::u16string(u"Shape_Area").substr(0, length);
        SCOPED_TRACE(length);
        // The second argument is a separate copy, so equality has to come from the contents and
        // not from both arguments being one string.
        EXPECT_TRUE(aoengine::DatasetRecord::sameName(name, std::u16string(name)));
        // A name that is merely the beginning of the other is no match, whichever side is the
        // longer one.
        EXPECT_FALSE(aoengine::DatasetRecord::sameName(name, name + u"x"));
        EXPECT_FALSE(aoengine::DatasetRecord::sameName(name + u"x", name));
        for (size_t at = 0; at < length; ++at) {
            std::u16string other = name;
            other[at] = other[at] == u'\u00e9' ? u'e' : u'\u00e9';
            EXPECT_FALSE(aoengine::DatasetRecord::sameName(name, other)) << "unlike at " << at;
        }
    }
}

// Follows one table through a rename, a refused rename and its deletion, while `table` and
// `dataset` keep pointing at the object first created as "Old".
TEST(Schema, DeletingAndRenamingDatasets)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "delete.gdb");
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<ITable> table = createTable(workspace, u"Old", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<IRow> row;
    table->CreateRow(&row);
    com::Ptr<IDataset> dataset(table);
    ASSERT_EQ(dataset->Rename(com::Bstr(u"New").get()), S_OK);
    com::Ptr<ITable> renamed;
    ASSERT_EQ(features->OpenTable(com::Bstr(u"New").get(), &renamed), S_OK);
    LONG count = 0;
    // With no filter every row is counted, here the one created before the rename.
    renamed->RowCount(nullptr, &count);
    EXPECT_EQ(count, 1) << "the rows move with the name";
    // A new name has to meet the same rules as a name at creation; the blank makes this one
    // invalid.
    EXPECT_EQ(dataset->Rename(com::Bstr(u"bad name").get()), fdo::E_INVALID_TABLE_NAME);
    ASSERT_EQ(dataset->Delete(), S_OK);
    EXPECT_EQ(features->OpenTable(com::Bstr(u"New").get(), &renamed), fdo::E_TABLE_NOT_FOUND);
    // The object of a deleted table says so instead of failing obscurely.
    com::Ptr<ICursor> cursor;
    // `table` was obtained before the rename and the deletion. It can still be called, but it
    // answers with the same code as opening a missing table.
    EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), fdo::E_TABLE_NOT_FOUND);
    // A new table may take the name again.
    EXPECT_TRUE(createTable(workspace, u"New", fields({field(u"OBJECTID", esriFieldTypeOID)})));
}

// Sets an alias, an extension identifier and a metadata document by three different routes, then
// reads them all from the reopened geodatabase.
TEST(Schema, AliasesMetadataAndClassExtensionIdentifiers)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "meta.gdb");
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<IUID> extension = create<IUID>(CLSID_UID);
    ASSERT_EQ(extension->put_Value(text(u"{12345678-1234-1234-1234-1234567890AB}")), S_OK);
    com::Ptr<ITable> table;
    ASSERT_EQ(features->CreateTable(com::Bstr(u"Meta").get(), fields({field(u"OBJECTID", esriFieldTypeOID)}),
                                    nullptr, extension, com::Bstr(u"DEFAULTS").get(), &table),
              S_OK);
    com::Ptr<IClassSchemaEdit> schemaEdit(table);
    ASSERT_EQ(schemaEdit->AlterAliasName(com::Bstr(u"Meta data").get()), S_OK);
    com::Ptr<IXmlPropertySet2> xml = create<IXmlPropertySet2>(CLSID_XmlPropertySet);
    ASSERT_EQ(xml->SetXml(com::Bstr(u"<metadata><title>Meta</title></metadata>").get()), S_OK);
    // The refused text must not disturb the document set just before, since that document is what
    // is stored next and compared at the end.
    EXPECT_EQ(xml->SetXml(com::Bstr(u"not xml").get()), E_INVALIDARG);
    ASSERT_EQ(com::Ptr<IMetadata>(table)->put_Metadata(com::Ptr<IPropertySet>(xml)), S_OK);
    // The table, its schema interface and both workspace pointers are cleared so that the
    // geodatabase can close before it is opened again below.
    table = nullptr;
    schemaEdit = nullptr;
    workspace = nullptr;
    features = nullptr;

    ASSERT_EQ(openWorkspace(dir.file("meta.gdb"), workspace), S_OK);
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Meta").get(), &table), S_OK);
    com::Bstr alias;
    com::Ptr<IObjectClass>(table)->get_AliasName(alias.out());
    EXPECT_EQ(alias.view(), u"Meta data");
    com::Ptr<IUID> ext;
    table->get_EXTCLSID(&ext);
    ASSERT_TRUE(ext);
    com::Variant value;
    ext->get_Value(&value);
    EXPECT_EQ(com::bstrView(value.bstrVal), u"{12345678-1234-1234-1234-1234567890AB}");
    com::Ptr<IUnknown> extensionObject;
    // The identifier is stored with the class, but nothing is registered for it here. The call
    // therefore succeeds with a null object, and callers must test the pointer as well as the
    // result.
    EXPECT_EQ(table->get_Extension(&extensionObject), S_OK)
        << "an extension class this process lacks is no error";
    EXPECT_FALSE(extensionObject);
    com::Ptr<IPropertySet> stored;
    ASSERT_EQ(com::Ptr<IMetadata>(table)->get_Metadata(&stored), S_OK);
    // The metadata comes back as a plain property set; its XML interface has to be requested to
    // get at the document.
    com::Ptr<IXmlPropertySet> storedXml(stored);
    ASSERT_TRUE(storedXml);
    com::Bstr document;
    storedXml->GetXml(nullptr, document.out());
    EXPECT_EQ(document.view(), u"<metadata><title>Meta</title></metadata>");
}

// A class extension of the test program: it keeps what the class gives it.
struct IRecordedExtension : IUnknown {
    // Lets the smart pointers ask an extension object for this interface, which is how the test
    // gets back to the recorded strings.
    static constexpr IID iid = com::makeGuid("7E0F6A51-1C1B-4B7A-9F55-0C4E1D2B3A11");
    virtual std::u16string ownerName() = 0;
    virtual std::u16string property() = 0;
};

class RecordedExtension : public com::Object<RecordedExtension, IClassExtension, IRecordedExtension> {
public:
    // Copies the owner's name and the "Setting" property and keeps neither pointer, so the
    // extension holds no reference to the class that owns it. `properties` must not be null.
    HRESULT Init(IClass* ownerClass, IPropertySet* properties) override
    {
        com::Bstr name;
        com::Ptr<IDataset>(ownerClass)->get_Name(name.out());
        owner_ = name.str();
        com::Variant value;
        properties->GetProperty(com::Bstr(u"Setting").get(), &value);
        // A value of any other type than a string is recorded as an empty string.
        property_ = value.vt == VT_BSTR ? std::u16string(com::bstrView(value.bstrVal)) : u"";
        return S_OK;
    }
    HRESULT Shutdown() override { return S_OK; }
    std::u16string ownerName() override { return owner_; }
    std::u16string property() override { return property_; }

private:
    std::u16string owner_, property_;
};

TEST(Schema, ClassExtensionsAreMadeWithTheirClassAndProperties)
{
    const CLSID extensionClass = com::makeGuid("5C2A1B0D-7E36-4F0B-9A4E-2D6B8C1F0E21");
    // Registration makes the class creatable from its identifier within this process, which the
    // engine needs in order to build the extension.
    com::registerClassOf<RecordedExtension>(extensionClass);
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "extension.gdb");
    com::Ptr<ITable> table =
        createTable(workspace, u"Extended", fields({field(u"OBJECTID", esriFieldTypeOID)}));
    com::Ptr<IUnknown> extension;
    ASSERT_EQ(table->get_Extension(&extension), S_OK);
    // The table was created without an extension identifier, so there is none until the schema
    // edit below.
    EXPECT_FALSE(extension);
    com::Ptr<IUID> uid = create<IUID>(CLSID_UID);
    uid->put_Value(text(u16(com::formatGuid(extensionClass))));
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(com::Bstr(u"Setting").get(), text(u"kept"));
    // Gives the open table both the identifier and the properties. The extension is available
    // straight afterwards, without reopening the workspace.
    ASSERT_EQ(com::Ptr<IClassSchemaEdit>(table)->AlterClassExtensionCLSID(uid, properties), S_OK);
    ASSERT_EQ(table->get_Extension(&extension), S_OK);
    com::Ptr<IRecordedExtension> recorded(extension);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->ownerName(), u"Extended");
    EXPECT_EQ(recorded->property(), u"kept");
    com::Ptr<IUnknown> again;
    table->get_Extension(&again);
    EXPECT_EQ(again, extension) << "one extension object per class";
    com::unregisterClass(extensionClass);
}

// Shows that a failure deep inside creation and one at the entry point both come out with their
// own result code.
TEST(Schema, CreationFailuresInjectedAtTheFieldListReachTheCaller)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "inject.gdb");
    // CreateTable reads the field list it is given, so a failure armed at get_Field strikes in the
    // middle of creation. Code and message must both reach the caller unchanged.
    com::faults().arm("IFields::get_Field", E_OUTOFMEMORY, u"no memory");
    com::Ptr<ITable> table;
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
                  com::Bstr(u"T").get(), fields({field(u"OBJECTID", esriFieldTypeOID)}), nullptr, nullptr,
                  nullptr, &table),
              E_OUTOFMEMORY);
    EXPECT_EQ(errorText(), u"no memory");
    // The first attempt failed, so no table "T" exists. The "already exists" result can thus only
    // come from the armed failure.
    com::faults().arm("IFeatureWorkspace::CreateTable", fdo::E_TABLE_ALREADY_EXISTS, u"exists");
    EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
                  com::Bstr(u"T").get(), fields({field(u"OBJECTID", esriFieldTypeOID)}), nullptr, nullptr,
                  nullptr, &table),
              fdo::E_TABLE_ALREADY_EXISTS);
}

}  // namespace
