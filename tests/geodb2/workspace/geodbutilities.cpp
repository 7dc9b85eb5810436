// Dataset names in the owner-qualified lower-case form, the first field of
// a type, browse names and metadata documents stored on datasets.
#include "core/geodbutilities.h"

#include "workspacetesting.h"

#include "core/commonsettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace wstest;
using orxhost::HostString;
using orxhost::HostStringArray;
using orxhost::test::loggedText;

// Pins down the helpers for dataset names, field lookup, browse names and stored metadata. The
// name tests need no geodatabase: the owner is put before a name that has none, the result is
// lower-cased, and names are compared in that form. The EngineObjects tests run against a
// temporary geodatabase. Failures surface in two ways there: the lookups throw, while
// writeMetadataXml returns 1 and logs an error.
TEST(DatasetNames, OwnerPrefixAndNormalForm)
{
    // The prefix keeps the letter case, and normalizing lowers it afterwards: "Parcels" with owner
    // "GIS" becomes "GIS.Parcels", then "gis.parcels". An empty owner adds no dot, and a name that
    // has an owner keeps it.
    struct Case {
        const char* name;
        const char* owner;
        const char* prefixed;
        const char* normal;
    } cases[] = {
        {"parcels", "gis", "gis.parcels", "gis.parcels"},
        {"Parcels", "GIS", "GIS.Parcels", "gis.parcels"},
        {"sde.Parcels", "gis", "sde.Parcels", "sde.parcels"},
        {"Parcels", "", "Parcels", "parcels"},
        // Letters beyond ASCII go through Unicode lower-casing.
        {"\xC4RGER", "", "\xC4RGER", "\xE4rger"},
    };
    orxhost::HostLogFile log;
    GeodbReaderSettings settings(&log);
    for (const Case& c : cases) {
        std::string name = c.name;
        prefixOwnerName(name, c.owner);
        EXPECT_EQ(name, c.prefixed);
        settings.userName = c.owner;
        // Starts again from the bare name, because prefixOwnerName changed the string in place.
        // The owner now has to come from settings.userName.
        name = c.name;
        normalizeDatasetName(name, &settings);
        EXPECT_EQ(name, c.normal);
    }
    // The letter stays one byte, E4 to C4, so these strings are in a single-byte code page and not
    // in UTF-8.
    EXPECT_EQ(toUpperCase("gis.\xE4rger"), "GIS.\xC4RGER");
}

TEST(DatasetNames, ContainsComparesNormalForms)
{
    orxhost::HostLogFile log;
    GeodbReaderSettings settings(&log);
    settings.userName = "gis";
    const HostStringArray names{"roads", "parcels"};
    // Both sides are normalized: "parcels" in the list becomes "gis.parcels", and so does
    // "GIS.Parcels".
    EXPECT_TRUE(containsNormalizedName(names, HostString("GIS.Parcels"), &settings));
    EXPECT_TRUE(containsNormalizedName(names, HostString("ROADS"), &settings));
    // A foreign owner is kept, so "other.parcels" does not match "gis.parcels".
    EXPECT_FALSE(containsNormalizedName(names, HostString("other.parcels"), &settings));
    EXPECT_FALSE(containsNormalizedName(HostStringArray{}, HostString("roads"), &settings));
    // Without settings there is no owner to add, and the names are still compared regardless of
    // letter case.
    EXPECT_TRUE(containsNormalizedName(names, HostString("Roads"), nullptr));
}

class EngineObjects : public ::testing::Test {
protected:
    void SetUp() override { esri = makeGeodatabase(dir.path(), "u.gdb"); }
    void TearDown() override { esri = nullptr; }
    TempDir dir;
    com::Ptr<IWorkspace> esri;
    orxhost::HostLogFile log;
};

TEST_F(EngineObjects, FirstFieldOfAType)
{
    // Two point fields, at index 2 and 4, so that the lookup has to choose the first.
    com::Ptr<IFields> list = fields({field(u"OBJECTID", esriFieldTypeOID), field(u"A", esriFieldTypeInteger),
                                     pointField(), field(u"B", esriFieldTypeString, 10), pointField()});
    EXPECT_EQ(indexOfItemWithCode(list, esriFieldTypeOID), 0);
    EXPECT_EQ(indexOfItemWithCode(list, esriFieldTypeGeometry), 2);
    EXPECT_EQ(indexOfItemWithCode(list, esriFieldTypeDate), -1);
    // An empty list is an ordinary "not found", -1, while a null list throws.
    EXPECT_EQ(indexOfItemWithCode(fields({}), esriFieldTypeOID), -1);
    EXPECT_THROW(indexOfItemWithCode(nullptr, esriFieldTypeOID), com::ComError);
}

TEST_F(EngineObjects, BrowseNameOfATable)
{
    com::Ptr<ITable> table = makeTable(esri, u"roads");
    EXPECT_EQ(gdbGetBrowseName(table), "roads");
    // The exception type differs from that of indexOfItemWithCode, which throws ComError for null.
    EXPECT_THROW(gdbGetBrowseName(nullptr), std::runtime_error);
}

TEST_F(EngineObjects, MetadataDocumentsAreStored)
{
    com::Ptr<IMetadata> metadata(makeTable(esri, u"roads"));
    ASSERT_NE(metadata, nullptr);
    const std::string xml = "<metadata><idinfo><descript>Roads</descript></idinfo></metadata>";
    EXPECT_EQ(writeMetadataXml(metadata, HostString(xml), &log), 0u);
    com::Ptr<IPropertySet> stored;
    ASSERT_EQ(metadata->get_Metadata(&stored), S_OK);
    com::Ptr<IXmlPropertySet> document(stored);
    ASSERT_NE(document, nullptr);
    com::Bstr text;
    document->GetXml(com::Bstr(u"").get(), text.out());
    // Looks for one fragment, so the test does not depend on how the engine writes out the rest of
    // the document.
    EXPECT_NE(text.str().find(u"<descript>Roads</descript>"), std::u16string::npos);
}

TEST_F(EngineObjects, MetadataFailuresAreLocatedErrors)
{
    EXPECT_EQ(writeMetadataXml(nullptr, HostString("<a/>"), &log), 1u);
    ASSERT_EQ(log.records().size(), 1u);
    // rfind with position 0 is a starts-with test. It stops before the line number, which changes
    // whenever the source file is edited.
    EXPECT_EQ(
        log.records().back().text.rfind("NULL pointer check failed.   File: geodbutilities   Line #: ", 0),
        0u)
        << log.records().back().text;

    com::Ptr<IMetadata> metadata(makeTable(esri, u"roads"));
    com::faults().arm("IMetadata::put_Metadata", E_FAIL);
    EXPECT_EQ(writeMetadataXml(metadata, HostString("<a/>"), &log), 1u);
    // The number is E_FAIL, 0x80004005, written as a signed decimal.
    EXPECT_EQ(log.records().back().text.rfind(
                  "Error occurred using IMetadata::put_Metadata(). HRESULT = -2147467259.   File: ", 0),
              0u)
        << log.records().back().text;
    EXPECT_EQ(log.records().back().severity, kORXError);
}

}  // namespace
