// orx-translate runs against an enterprise geodatabase of the test's own on
// the test server: a role with a password, kept in a mapping file only the
// user can read, and the engine's workspace on the same database for what
// the runs need done beside them.
#pragma once

#include "postgrestesting.h"
#include "programrun.h"

#include "enginetesting.h"
#include "testsupport.h"

#include "arcobjects/version.h"
#include "arcobjects/workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace enterprisetest {

inline constexpr const char* kPassword = pgtest::ScratchLogin::kPassword;

class EnterpriseTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        login_ = std::make_unique<pgtest::ScratchLogin>();
        address_ = pgtest::serverAddress();
        if (address_.port.empty())
            address_.port = "5432";
        // The login goes in a mapping file only the user can read, not on a
        // command line.
        mapping_ = path("login.map");
        std::ofstream(mapping_) << "GEODATABASE_SDE_SERVER " << address_.host << "\n"
                                << "GEODATABASE_SDE_INSTANCE " << address_.port << "\n"
                                << "GEODATABASE_SDE_USERID " << role() << "\n"
                                << "GEODATABASE_SDE_PASSWORD " << kPassword << "\n";
        std::filesystem::permissions(mapping_, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
    }
    void TearDown() override
    {
        engine_ = nullptr;
        login_.reset();
    }

    std::string path(const std::string& name) const { return dir_.file(name); }
    const std::string& enterprise() const { return login_->database().name(); }
    const std::string& role() const { return login_->role(); }

    // The options of every run: the login, domains resolved, the feature
    // types named (an enterprise reader reads only those it is given).
    std::string options(const std::string& format, const std::string& types) const
    {
        return "--mapping-file " + mapping_ + " --directive " + format +
               "_RESOLVE_DOMAINS=yes --directive \"" + format + "_IDS=" + types + "\" ";
    }
    std::string readLines(const std::string& format, const std::string& dataset, const std::string& types,
                          const std::string& extra = {})
    {
        const std::string out = path("read-" + std::to_string(reads_++) + ".jsonl");
        const auto r = programtest::run(options(format, types) + extra + "--schema read " + format + " " +
                                        dataset + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        return programtest::readFile(out);
    }
    programtest::ProgramRun expectRun(const std::string& arguments, int status = 0)
    {
        auto r = programtest::run(arguments);
        EXPECT_EQ(r.status, status) << arguments << "\n" << r.output;
        EXPECT_EQ(r.output.find(kPassword), std::string::npos) << "the password is never shown";
        return r;
    }

    // The engine's workspace on the database, connected as the runs are.
    IWorkspace* engine()
    {
        if (!engine_) {
            com::Ptr<IWorkspaceFactory> factory =
                enginetest::create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
            com::Ptr<IPropertySet> set = enginetest::create<IPropertySet>(CLSID_PropertySet);
            auto put = [&](const char16_t* name, const std::string& value) {
                set->SetProperty(com::Bstr(name).get(),
                                 com::Variant(std::u16string_view(enginetest::u16(value))));
            };
            put(u"SERVER", address_.host);
            put(u"INSTANCE", address_.port);
            put(u"DATABASE", enterprise());
            put(u"USER", role());
            put(u"PASSWORD", kPassword);
            EXPECT_EQ(factory->Open(set, 0, &engine_), S_OK) << enginetest::narrow(enginetest::errorText());
        }
        return engine_;
    }
    void registerAsVersioned(const char16_t* name)
    {
        com::Ptr<ITable> table;
        ASSERT_EQ(com::Ptr<IFeatureWorkspace>(engine())->OpenTable(com::Bstr(name).get(), &table), S_OK)
            << enginetest::narrow(enginetest::errorText());
        ASSERT_EQ(com::Ptr<IVersionedObject>(table)->RegisterAsVersioned(VARIANT_TRUE), S_OK)
            << enginetest::narrow(enginetest::errorText());
    }

private:
    testsupport::TempDir dir_{"enterprise"};
    std::unique_ptr<pgtest::ScratchLogin> login_;
    pgtest::ServerAddress address_;
    std::string mapping_;
    com::Ptr<IWorkspace> engine_;
    int reads_ = 0;
};

}  // namespace enterprisetest
