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
#include <regex>
#include <sstream>

namespace enterprisetest {

inline constexpr const char* kPassword = "Copy-Pass";

class EnterpriseTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        role_ = "copier_" + database_->name();
        ASSERT_EQ(database_->admin().exec("CREATE ROLE " + *aoengine::pgIdentifier(role_) +
                                          " LOGIN SUPERUSER PASSWORD '" + kPassword + "'"),
                  S_OK);
        address_ = pgtest::serverAddress();
        if (address_.port.empty())
            address_.port = "5432";
        // The login goes in a mapping file only the user can read, not on a
        // command line.
        login_ = path("login.map");
        std::ofstream(login_) << "GEODATABASE_SDE_SERVER " << address_.host << "\n"
                              << "GEODATABASE_SDE_INSTANCE " << address_.port << "\n"
                              << "GEODATABASE_SDE_USERID " << role_ << "\n"
                              << "GEODATABASE_SDE_PASSWORD " << kPassword << "\n";
        std::filesystem::permissions(login_, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
    }
    void TearDown() override
    {
        engine_ = nullptr;
        if (database_) {
            database_.reset();
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *aoengine::pgIdentifier(role_));
        }
    }

    std::string path(const std::string& name) const { return dir_.file(name); }
    const std::string& enterprise() const { return database_->name(); }
    const std::string& role() const { return role_; }

    // The options of every run: the login, domains resolved, the feature
    // types named (an enterprise reader reads only those it is given).
    std::string options(const std::string& format, const std::string& types) const
    {
        return "--mapping-file " + login_ + " --directive " + format + "_RESOLVE_DOMAINS=yes --directive \"" +
               format + "_IDS=" + types + "\" ";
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
            put(u"USER", role_);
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

    // A new row gets a new global ID, and the writer makes every subtype
    // field a 32-bit integer field: those values compare by form and number.
    static std::string comparable(const std::string& lines)
    {
        static const std::regex globalId(R"re("GlobalID":\{"text":"\{[0-9A-F-]{36}\}")re");
        static const std::regex subtypeWidth(R"re("Category":\{"int16":)re");
        std::string text = std::regex_replace(lines, globalId, R"("GlobalID":{"text":"{new}")");
        return std::regex_replace(text, subtypeWidth, R"("Category":{"int32":)");
    }
    static void expectSameLines(const std::string& actual, const std::string& expected, const char* how)
    {
        EXPECT_FALSE(expected.empty());
        std::istringstream a(actual), e(expected);
        std::string left, right;
        size_t number = 0;
        while (std::getline(e, right)) {
            ++number;
            ASSERT_TRUE(std::getline(a, left)) << how << ": line " << number << " is missing: " << right;
            EXPECT_EQ(left, right) << how << ": line " << number;
        }
        EXPECT_FALSE(std::getline(a, left)) << how << ": a line more: " << left;
    }

private:
    testsupport::TempDir dir_{"enterprise"};
    std::unique_ptr<pgtest::ScratchDatabase> database_;
    std::string role_;
    pgtest::ServerAddress address_;
    std::string login_;
    com::Ptr<IWorkspace> engine_;
    int reads_ = 0;
};

}  // namespace enterprisetest
