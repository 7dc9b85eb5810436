// A classic annotation class is made by the annotation-layer factory with
// its annotation class, symbol and reference scale, and the definition's
// fields are added to it one by one: a field the class cannot take under
// its name is left out with a warning, any other refusal stops creation.
#include "annotation/geodbannotationfeatureclass.h"

#include "annotationtesting.h"

#include "com/fault.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"

using namespace annotest;

namespace {

// Each test gets a new geodatabase in its own temporary directory. create() runs the definition
// and creation steps, and the tests then open the result by name through the workspace, so they
// check what was stored and not the state of the writing object.
class AnnotationClassCreation : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        writer.productIsArcGISPro = 1;
        workspace = makeGeodatabase(dir.path());
    }

    // Creates the class with the user fields First and Second.
    uint32_t create(const char* name)
    {
        parameters.set("geodb_type", "geodb_annotation");
        writer.setFeatureTypeParameters(name, nullptr);
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        // Each entry is a pair in fixed order, the field's name and then its type. First comes
        // before Second, which the refusal test relies on to know which field meets the fault.
        for (const char* field : {"First", "Second"}) {
            auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
            entry->append(field);
            entry->append("char(20)");
            definition->push_back(entry);
        }
        // Local to this call, so the writing object is gone before a test looks at the class.
        GeodbAnnotationFeatureClass_v9 made(&log, orxhost::HostString(name), &parameters, definition,
                                            &writer);
        orxhost::HostFeature schema;
        schema.setAttributeReal("geodb_text_ref_scale", 2500.0);
        // Expected to succeed in every case, including those with an armed fault, so a non-zero
        // result of create() comes from the creation step.
        EXPECT_EQ(made.defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        return made.create();
    }

    // Also false when the class itself cannot be opened, so a false result alone does not prove
    // that the class exists without the field.
    bool hasField(const char16_t* className, const char16_t* field)
    {
        com::Ptr<IFeatureClass> created;
        if (FAILED(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(className).get(), &created)))
            return false;
        // Starts negative so that a FindField call that fails without writing the index counts as
        // not found.
        LONG index = -1;
        created->FindField(bstr(field).get(), &index);
        return index >= 0;
    }

    // Declared before the workspace and therefore destroyed after it: the workspace pointer is
    // released while the directory object still exists.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    GeodbWriterSettings writer{&log};
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
};

TEST_F(AnnotationClassCreation, TheFactoryMakesTheClassWithItsScaleSymbolAndFields)
{
    ASSERT_EQ(create("Labels"), 0u) << orxhost::test::describe(log);
    com::Ptr<IFeatureClass> created;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u"Labels").get(), &created),
              S_OK);
    // Starts as a different type from the one expected, so a getter that writes nothing cannot
    // pass the check. The scale, the units and the two counts below start from wrong values for
    // the same reason.
    esriFeatureType type = esriFTSimple;
    created->get_FeatureType(&type);
    EXPECT_EQ(type, esriFTAnnotation);
    for (const char16_t* field : {kAnnoElementField, kAnnoFeatureIdField, kAnnoClassIdField,
                                  kAnnoSymbolIdField, kAnnoStatusField, u"First", u"Second"})
        EXPECT_TRUE(hasField(u"Labels", field))
            << std::string(field, field + std::char_traits<char16_t>::length(field));
    com::Ptr<IUnknown> extension;
    ASSERT_EQ(com::Ptr<IClass>(created)->get_Extension(&extension), S_OK);
    com::Ptr<IAnnoClass> annotation(extension);
    ASSERT_TRUE(annotation);
    double scale = 0.0;
    LONG units = -1;
    annotation->get_ReferenceScale(&scale);
    annotation->get_ReferenceScaleUnits(&units);
    EXPECT_EQ(scale, 2500.0);
    EXPECT_EQ(units, 9);  // no coordinate system: meters
    com::Ptr<ISymbolCollection> symbols;
    com::Ptr<IAnnotationClassCollection> classes;
    annotation->get_SymbolCollection(&symbols);
    annotation->get_AnnoClasses(&classes);
    LONG symbolCount = 0, classCount = 0;
    symbols->get_Count(&symbolCount);
    classes->get_Count(&classCount);
    EXPECT_EQ(symbolCount, 1);
    EXPECT_EQ(classCount, 1);
}

TEST_F(AnnotationClassCreation, RefusedFieldsAndARefusedClass)
{
    // The same AddField call is refused with three different codes: the first two cost only the
    // field and give a warning, while E_FAIL ends creation with an error. The last row refuses the
    // class itself. The names differ because all cases share one workspace.
    const struct {
        const char* name;
        const char* fault;
        HRESULT hr;
        uint32_t message;
        bool created;
    } cases[] = {
        {"NameTaken", "IClass::AddField", static_cast<HRESULT>(0x80040654), 402047, true},
        {"NameInvalid", "IClass::AddField", static_cast<HRESULT>(0x80040357), 402047, true},
        {"FieldRefused", "IClass::AddField", E_FAIL, 402043, false},
        {"ClassRefused", "IAnnotationLayerFactory::CreateAnnotationLayer", E_FAIL, 901896, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases expect the same message number, so a warning left from the first would satisfy
        // the second.
        log.clear();
        // The count of 1 confines the fault to a single call, so First is refused and Second still
        // goes in.
        com::faults().arm(c.fault, c.hr, u"refused", 1);
        const uint32_t status = create(c.name);
        // Disarmed before the checks, so that a fault left unused cannot disturb the calls that
        // inspect the result.
        com::faults().reset();
        EXPECT_EQ(status == 0, c.created) << orxhost::test::describe(log);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, c.created ? kORXWarning : kORXError))
            << orxhost::test::describe(log);
        if (c.created) {
            // Only the field refused is left out.
            EXPECT_FALSE(hasField(u16(c.name).c_str(), u"First"));
            // This also proves that the class could be opened, without which the check on First
            // would pass for the wrong reason.
            EXPECT_TRUE(hasField(u16(c.name).c_str(), u"Second"));
        } else {
            // A failed set-up leaves no class behind.
            com::Ptr<IFeatureClass> left;
            EXPECT_NE(
                com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(c.name)).get(), &left),
                S_OK);
        }
    }
}

}  // namespace
