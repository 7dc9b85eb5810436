// A dimension class the plug-in creates: the fields the dimension class
// description requires, a "Default" style and a reference scale of 1 in
// decimal degrees, all kept with the class in the geodatabase; a class
// whose set-up fails is not left behind.
#include "dimensiontesting.h"

#include "com/fault.h"

using namespace annotest;

namespace {

// Creates dimension classes in a temporary file geodatabase and judges the result through a second
// connection, not through the object that did the creating. SetUp builds the geodatabase and the
// writer; each test then calls create and looks the class up again with reopen. One test inspects
// the fields and the dimension extension of a class that was created, the other makes one COM call
// fail per round and expects no class. The log is shared by the writer and the assertions, so it
// has to be cleared between rounds.
class DimensionClassCreation : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        writer = std::make_unique<DimensionWriter>(log, settings, workspace);
    }

    // The class as a new connection to the geodatabase sees it.
    com::Ptr<IFeatureClass> reopen(const char16_t* name)
    {
        com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
        com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
        properties->SetProperty(
            bstr(u"DATABASE").get(),
            com::Variant(std::u16string_view(u16((fs::path(dir.path()) / "test.gdb").string()))));
        com::Ptr<IWorkspace> fresh;
        EXPECT_EQ(factory->Open(properties, 0, &fresh), S_OK);
        // The pointer starts out null and the status of the open is dropped, so a class that is
        // not there comes back as a null pointer. The failure test relies on this to prove
        // absence, and the success test asserts the pointer before using it.
        com::Ptr<IFeatureClass> featureClass;
        (void)com::Ptr<IFeatureWorkspace>(fresh)->OpenFeatureClass(bstr(name).get(), &featureClass);
        return featureClass;
    }

    // Members are destroyed in reverse order: the writer goes first, then the workspace it holds
    // as a raw pointer, then the directory the geodatabase lies in. Keep this order.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    std::unique_ptr<DimensionWriter> writer;
};

TEST_F(DimensionClassCreation, NewClassHasTheRequiredFieldsTheDefaultStyleAndItsReferenceScale)
{
    ASSERT_EQ(writer->create("Measures"), 0u) << orxhost::test::describe(log);
    com::Ptr<IFeatureClass> created = reopen(u"Measures");
    ASSERT_TRUE(created);
    esriFeatureType type = esriFTSimple;
    ASSERT_EQ(created->get_FeatureType(&type), S_OK);
    EXPECT_EQ(type, esriFTDimension);

    com::Ptr<IFields> fields;
    ASSERT_EQ(created->get_Fields(&fields), S_OK);
    std::vector<std::u16string> names;
    LONG count = 0;
    fields->get_FieldCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        com::Bstr name;
        fields->get_Field(i, &field);
        field->get_Name(name.out());
        names.emplace_back(com::bstrView(name.get()));
    }
    // The vectors are compared whole, so order and count matter as well as names: the two leading
    // fields, then kDimensionFields in table order, then the user field that
    // DimensionWriter::create defines.
    std::vector<std::u16string> expected{u"Object_ID", u"Shape"};
    for (const DimensionFieldSpec& field : kDimensionFields)
        expected.emplace_back(field.name);
    expected.emplace_back(u"Name");
    EXPECT_EQ(names, expected);

    com::Ptr<IUnknown> unknown;
    ASSERT_EQ(com::Ptr<IClass>(created)->get_Extension(&unknown), S_OK);
    com::Ptr<IDimensionClassExtension> extension(unknown);
    ASSERT_TRUE(extension);
    // The outputs start at values other than the expected ones (0.0 against 1, 0 against 11), so a
    // getter that fails without writing its output is caught although its status is not checked.
    double scale = 0.0;
    LONG units = 0;
    extension->get_ReferenceScale(&scale);
    extension->get_ReferenceScaleUnits(&units);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(units, 11);
    com::Ptr<IDimensionStyles> styles;
    ASSERT_EQ(extension->get_DimensionStyles(&styles), S_OK);
    LONG styleCount = 0;
    styles->get_StyleCount(&styleCount);
    EXPECT_EQ(styleCount, 1);
    com::Ptr<IDimensionStyle> style;
    ASSERT_EQ(styles->FindStyle(bstr(u"Default").get(), &style), S_OK);
    // Starts at -1 because 0 is the expected ID and would hide a getter that wrote nothing.
    LONG id = -1;
    style->get_ID(&id);
    EXPECT_EQ(id, 0);
}

TEST_F(DimensionClassCreation, FailedSetUpNamesItsStepAndLeavesNoClass)
{
    struct Case {
        const char* fault;
        uint32_t message;
        // Text that must occur somewhere in the log. Several rows share message 901907, and there
        // this text tells which property or interface was refused; the rows with a message of
        // their own look for the class name.
        const char* named;
    };
    const Case cases[] = {
        {"IObjectClassDescription::get_RequiredFields", 901964, "Failing"},
        {"IFeatureWorkspace::CreateFeatureClass", 901814, "Failing"},
        {"IClass::get_Extension", 901956, "Failing"},
        {"IDimensionClassExtension::get_DimensionStyles", 901907, "DimensionStyles"},
        {"IDimensionStyle::put_Name", 901907, "IDimensionStyle"},
        {"IDimensionStyles::AddStyle", 901957, "Failing"},
        {"IDimensionClassExtension::put_ReferenceScale", 901907, "ReferenceScale"},
        {"IDimensionClassExtension::put_ReferenceScaleUnits", 901907, "ReferenceScaleUnits"},
        {"IDimensionClassExtension::UpdateProperties", 901958, "Failing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Without this, a message logged in an earlier round could satisfy the checks of this one.
        log.clear();
        com::faults().arm(c.fault, E_FAIL, u"refused", 1);
        EXPECT_NE(writer->create("Failing"), 0u);
        // Disarmed before the class is looked up, so that reopen runs against calls that work
        // normally.
        com::faults().reset();
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
        EXPECT_NE(orxhost::test::describe(log).find(c.named), std::string::npos)
            << orxhost::test::describe(log);
        // Every round uses the same class name, so a leftover from one case would also be found in
        // the rounds after it.
        EXPECT_FALSE(reopen(u"Failing"));
    }
    // Nothing half made stands in the way of a later creation.
    log.clear();
    EXPECT_EQ(writer->create("Failing"), 0u) << orxhost::test::describe(log);
}

}  // namespace
