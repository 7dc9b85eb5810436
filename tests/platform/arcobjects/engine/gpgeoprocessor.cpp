// The engine's geoprocessor: the geodatabase creation tools, their
// parameters and versions, and the result they leave.
#include "enginetesting.h"

#include "arcobjects/engine/gpgeoprocessor.h"
#include "arcobjects/gpgeoprocessor.h"

using namespace enginetest;

namespace {

// Keeps the order of the result's messages, which the failure test relies on when it looks at the
// first, middle and last line. A failed count gives an empty list.
std::vector<std::u16string> messages(IGeoProcessorResult* result)
{
    std::vector<std::u16string> out;
    LONG count = 0;
    result->get_MessageCount(&count);
    for (LONG i = 0; i < count; ++i) {
        com::Bstr message;
        result->GetMessage(i, message.out());
        out.push_back(message.str());
    }
    return out;
}

// Tool parameters go by position, so the order of the values is the order the tool reads them in.
// An empty list gives an empty array, not a null pointer.
com::Ptr<IVariantArray> parameters(std::initializer_list<std::u16string_view> values)
{
    com::Ptr<IVariantArray> array = create<IVariantArray>(CLSID_VarArray);
    for (std::u16string_view value : values)
        array->Add(com::Variant(value));
    return array;
}

// In the accepted cases the major number drops by 7 and the minor one stays: 10.8 gives 3.8.0. A
// null release marks a version that must be refused, such as 9.1, a bare 10 or one with three
// parts.
TEST(GeoProcessorVersions, ReleasesFrom92On)
{
    struct Case {
        const char16_t* version;
        const char* release;
    } cases[] = {
        {u"10.0", "3.0.0"},   {u"9.2", "2.2.0"}, {u"9.3", "2.3.0"},  {u"10.8", "3.8.0"},
        {u"9.1", nullptr},    {u"8.3", nullptr}, {u"10", nullptr},   {u"ten", nullptr},
        {u"10.0.1", nullptr}, {u"", nullptr},    {u"-1.0", nullptr}, {u"10.-1", nullptr},
    };
    for (const Case& c : cases) {
        // The starting text exposes a call that reports success without writing a release.
        std::string release = "untouched";
        EXPECT_EQ(aoengine::storedReleaseOfVersion(c.version, release), c.release != nullptr)
            << narrow(c.version);
        if (c.release) {
            EXPECT_EQ(release, c.release);
        }
    }
}

TEST(GeoProcessorTools, CreateAGeodatabaseOfTheRequestedVersion)
{
    TempDir dir;
    com::Ptr<IGeoProcessor> gp = create<IGeoProcessor>(CLSID_GeoProcessor);
    VARIANT_BOOL available = VARIANT_FALSE;
    gp->IsToolAvailable(com::Bstr(u"CreateFileGDB_management").get(), &available);
    EXPECT_EQ(available, VARIANT_TRUE);
    // The variable still holds VARIANT_TRUE from the call before, so this call has to write the
    // false itself.
    gp->IsToolAvailable(com::Bstr(u"CreatePersonalGDB_management").get(), &available);
    EXPECT_EQ(available, VARIANT_FALSE);

    com::Ptr<IGeoProcessorResult> result;
    // The parameters are the folder, the name and the version.
    ASSERT_EQ(gp->Execute(com::Bstr(u"CreateFileGDB_management").get(),
                          parameters({u16(dir.path()), u"made.gdb", u"9.3"}), nullptr, &result),
              S_OK);
    LONG status = 0;
    result->get_Status(&status);
    EXPECT_EQ(status, esriJobSucceeded);
    com::Variant output;
    result->get_ReturnValue(output.out());
    // The return value is the full path of the new geodatabase, joined from the first two
    // parameters.
    EXPECT_EQ(narrow(com::bstrView(output.bstrVal)), dir.file("made.gdb"));

    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file("made.gdb"), workspace), S_OK);
    LONG major = 0, minor = 0;
    com::Ptr<IGeodatabaseRelease>(workspace)->get_MajorVersion(&major);
    com::Ptr<IGeodatabaseRelease>(workspace)->get_MinorVersion(&minor);
    // Version 9.3 is stored as release 2.3, in line with the version table tested above.
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 3);
}

TEST(GeoProcessorTools, FailuresLeaveTheirMessages)
{
    TempDir dir;
    com::Ptr<IGeoProcessor> gp = create<IGeoProcessor>(CLSID_GeoProcessor);
    // Each case breaks one thing: the version, the number of parameters or the folder. The
    // fragment is looked for in the middle message.
    struct Case {
        com::Ptr<IVariantArray> values;
        const char16_t* fragment;
    } cases[] = {
        {parameters({u16(dir.path()), u"bad.gdb", u"8.1"}), u"is not a geodatabase version"},
        {parameters({u16(dir.path())}), u"are required"},
        {parameters({u16(dir.file("missing")), u"x.gdb", u"CURRENT"}), u"does not exist"},
    };
    for (const Case& c : cases) {
        com::Ptr<IGeoProcessorResult> result;
        // A tool that was found but failed still leaves a result, and its messages are the account
        // of what went wrong.
        EXPECT_EQ(gp->Execute(com::Bstr(u"CreateFileGDB_management").get(), c.values, nullptr, &result),
                  E_FAIL);
        ASSERT_NE(result, nullptr);
        LONG status = 0;
        result->get_Status(&status);
        EXPECT_EQ(status, esriJobFailed);
        const auto lines = messages(result);
        // Exactly three lines: the start, the reason and the closing line. The size is asserted
        // because lines[1] is read below.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines.front(), u"Executing: CreateFileGDB_management");
        EXPECT_NE(lines[1].find(c.fragment), std::u16string::npos) << narrow(lines[1]);
        EXPECT_EQ(lines.back(), u"Failed to execute (CreateFileGDB_management).");
    }
    // The version has to be refused before anything is created on disk.
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.gdb")));

    com::Ptr<IGeoProcessorResult> none;
    // With an unknown tool there is no result to carry messages, so the name is found in the error
    // text instead.
    EXPECT_NE(gp->Execute(com::Bstr(u"NoSuchTool").get(), parameters({}), nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(errorText().find(u"NoSuchTool"), std::u16string::npos);
}

TEST(GeoProcessorTools, VariantArraysHoldTheirElements)
{
    com::Ptr<IVariantArray> array = parameters({u"a", u"b"});
    LONG count = 0;
    array->get_Count(&count);
    EXPECT_EQ(count, 2);
    // An element may change its type: the text at index 0 becomes an integer.
    array->put_Element(0, com::Variant(int32_t(5)));
    com::Variant value;
    array->get_Element(0, value.out());
    EXPECT_EQ(value.vt, VT_I4);
    // With two elements, index 2 is the first one past the end.
    EXPECT_EQ(array->get_Element(2, value.out()), E_INVALIDARG);
    // Removing moves the later elements down, so "b" is at index 0 afterwards.
    EXPECT_EQ(array->Remove(0), S_OK);
    array->get_Element(0, value.out());
    EXPECT_EQ(com::bstrView(value.bstrVal), u"b");
    array->RemoveAll();
    array->get_Count(&count);
    EXPECT_EQ(count, 0);
}

}  // namespace
