// The enterprise workspace factory: known to CoCreateInstance, so that its
// users find the engine installed, but refusing every connection with the
// engine's error and a text its users can show.
#include "enginetesting.h"

#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

using namespace enginetest;

namespace {

constexpr const char16_t* kUnavailable = u"enterprise geodatabases are not available in this engine";

com::Ptr<IWorkspaceFactory> enterpriseFactory() { return create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory); }

// The factory names the interface that failed, so callers may read the text.
std::u16string errorTextOf(IWorkspaceFactory* factory)
{
    com::Ptr<ISupportErrorInfo> support(factory);
    EXPECT_TRUE(support);
    if (!support || support->InterfaceSupportsErrorInfo(IID_IWorkspaceFactory) != S_OK)
        return {};
    return errorText();
}

TEST(EnterpriseWorkspaceFactory, EveryConnectionIsRefusedWithATextAndNoObject)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    TempDir dir;
    com::Ptr<IPropertySet> properties = databaseProperty(dir.file("any.gdb"));
    properties->SetProperty(com::Bstr(u"SERVER").get(), com::Variant(std::u16string_view(u"db.example")));

    IWorkspace* opened = reinterpret_cast<IWorkspace*>(&dir); // not left as it was
    EXPECT_EQ(factory->Open(properties, 0, &opened), fdo::E_ENTERPRISE_UNAVAILABLE);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(errorTextOf(factory), kUnavailable);

    opened = reinterpret_cast<IWorkspace*>(&dir);
    EXPECT_EQ(factory->OpenFromFile(com::Bstr(u16(dir.file("c.sde"))).get(), 0, &opened),
              fdo::E_ENTERPRISE_UNAVAILABLE);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(errorTextOf(factory), kUnavailable);

    com::Ptr<IWorkspaceName> name;
    EXPECT_EQ(factory->Create(com::Bstr(u16(dir.path())).get(), com::Bstr(u"c.sde").get(), properties, 0, &name),
              fdo::E_ENTERPRISE_UNAVAILABLE);
    EXPECT_FALSE(name);
    EXPECT_EQ(errorTextOf(factory), kUnavailable);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is made";

    com::Ptr<IPropertySet> read;
    EXPECT_EQ(factory->ReadConnectionPropertiesFromFile(com::Bstr(u"c.sde").get(), &read),
              fdo::E_ENTERPRISE_UNAVAILABLE);
    EXPECT_FALSE(read);
    EXPECT_EQ(errorTextOf(factory), kUnavailable);
}

TEST(EnterpriseWorkspaceFactory, DescribesItselfAndKnowsNoWorkspaceFile)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    TempDir dir;
    com::Ptr<IWorkspace> local = createWorkspace(dir, "local.gdb");
    VARIANT_BOOL is = VARIANT_TRUE;
    EXPECT_EQ(factory->IsWorkspace(com::Bstr(u16(dir.file("local.gdb"))).get(), &is), S_OK);
    EXPECT_EQ(is, VARIANT_FALSE);

    esriWorkspaceType type = esriFileSystemWorkspace;
    EXPECT_EQ(factory->get_WorkspaceType(&type), S_OK);
    EXPECT_EQ(type, esriRemoteDatabaseWorkspace);
    com::Bstr one, many;
    EXPECT_EQ(factory->get_WorkspaceDescription(VARIANT_FALSE, one.out()), S_OK);
    EXPECT_EQ(factory->get_WorkspaceDescription(VARIANT_TRUE, many.out()), S_OK);
    EXPECT_EQ(one.str(), u"Enterprise Geodatabase");
    EXPECT_EQ(many.str(), u"Enterprise Geodatabases");

    com::Ptr<IUID> id;
    ASSERT_EQ(factory->GetClassID(&id), S_OK);
    com::Variant value;
    ASSERT_EQ(id->get_Value(value.out()), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    GUID parsed{};
    ASSERT_TRUE(com::parseGuid(com::bstrView(value.bstrVal), parsed));
    EXPECT_EQ(parsed, CLSID_SdeWorkspaceFactory);
}

TEST(EnterpriseWorkspaceFactory, TakenAwayAndPutBack)
{
    com::unregisterClass(CLSID_SdeWorkspaceFactory);
    IUnknown* unknown = nullptr;
    EXPECT_NE(CoCreateInstance(CLSID_SdeWorkspaceFactory, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    EXPECT_EQ(unknown, nullptr);
    aoengine::registerEnterpriseWorkspaceFactory();
    EXPECT_TRUE(enterpriseFactory());
}

TEST(EnterpriseWorkspaceFactory, AnInjectedFaultIsAnsweredAsArmed)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    com::faults().arm("IWorkspaceFactory::IsWorkspace", E_ACCESSDENIED, u"no access");
    VARIANT_BOOL is = VARIANT_TRUE;
    EXPECT_EQ(factory->IsWorkspace(com::Bstr(u"x").get(), &is), E_ACCESSDENIED);
    EXPECT_EQ(errorText(), u"no access");
    com::faults().reset();
}

} // namespace
