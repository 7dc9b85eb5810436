// The reader's mosaic settings applied to a mosaic dataset's function:
// which settings are handed over, in which order, and what is said.
#include "datasettesting.h"

#include "raster/geodbrasterdataset.h"

#include "arcobjects/raster.h"
#include "com/object.h"

using namespace dstest;

namespace {

// A mosaic function that records what it is told.
class RecordingFunction final : public com::Object<RecordingFunction, IMosaicFunction> {
public:
    // Keeps a reference, so the vector must outlive the function object; the tests declare it
    // first.
    explicit RecordingFunction(std::vector<std::string>& calls) : calls_(calls) {}
    HRESULT put_OrderByBaseValue(VARIANT value) override
    {
        // A base value of any type but a double is recorded as -1, which no case expects.
        return record("base " + std::to_string(value.vt == VT_R8 ? value.dblVal : -1));
    }
    HRESULT put_OrderByFieldName(BSTR field) override { return record("field " + narrow(field)); }
    HRESULT put_LockRasterID(BSTR ids) override { return record("lock " + narrow(ids)); }
    HRESULT put_MosaicMethod(LONG method) override { return record("method " + std::to_string(method)); }
    HRESULT put_MosaicOperatorType(LONG type) override { return record("operator " + std::to_string(type)); }
    HRESULT put_Ascending(VARIANT_BOOL ascending) override
    {
        // VARIANT_TRUE is -1, so a true setting reads "ascending -1" in the expected calls.
        return record("ascending " + std::to_string(ascending));
    }

private:
    // SysStringLen gives 0 for a null BSTR, which so becomes an empty string. Each UTF-16 unit is
    // cut to one char, enough for the ASCII texts used here.
    static std::string narrow(BSTR text) { return std::string(text, text + SysStringLen(text)); }
    HRESULT record(std::string call)
    {
        // Stands before the push, so a call refused by an armed fault leaves no trace in the list.
        COM_FAULT_POINT("IMosaicFunction::call");
        calls_.push_back(std::move(call));
        return S_OK;
    }
    std::vector<std::string>& calls_;
};

// One set of settings with the exact calls it must cause. The rule is filled by position: method,
// order field, base value, lock ids, ascending, operator.
struct MosaicCase {
    const char* name;
    MosaicMethodSettings rule;
    std::vector<std::string> calls;
    // The number of a message expected exactly once. It is not always a warning, as
    // kMosaicOrderSet and kMosaicLockSet go with complete settings. With 0 nothing is checked.
    uint32_t warning;  // 0: none
};

class MosaicFunction : public HostTest, public ::testing::WithParamInterface<MosaicCase> {};

TEST_P(MosaicFunction, TheSettingsReachTheFunctionInOrder)
{
    settings.mosaicSettings = GetParam().rule;
    GeodbRasterDataset dataset(ORXObsoleteStringImp("Mosaic"), &log, &settings);
    std::vector<std::string> calls;
    ASSERT_EQ(dataset.applyMosaicFunction(com::Ptr<IMosaicFunction>(com::make<RecordingFunction>(calls))),
              0u);
    EXPECT_EQ(calls, GetParam().calls);
    if (GetParam().warning)
        EXPECT_EQ(log.count(GetParam().warning), 1u);
    // Logged once in every case, even where the order field or the lock ids are missing, since the
    // rest of the rule is still applied.
    ASSERT_EQ(log.count(kMosaicRuleSet), 1u);
}

// A missing field or id list drops only its own call: method 4 without a field still sends the
// base value, and method 5 without ids still sends the method. The specific settings come before
// the method, then operator and direction.
INSTANTIATE_TEST_SUITE_P(
    Methods, MosaicFunction,
    ::testing::Values(MosaicCase{"None", {}, {"method 0", "operator 1", "ascending -1"}, 0},
                      MosaicCase{"ByAttributeWithoutField",
                                 {4, "", 0.0, "", 1, 1},
                                 {"base 0.000000", "method 4", "operator 1", "ascending -1"},
                                 kMosaicOrderMissing},
                      MosaicCase{"ByAttribute",
                                 {4, "Year", 2000.0, "", 0, 5},
                                 {"base 2000.000000", "field Year", "method 4", "operator 5", "ascending 0"},
                                 kMosaicOrderSet},
                      MosaicCase{"LockRaster",
                                 {5, "", 0.0, "3,7", 1, 2},
                                 {"lock 3,7", "method 5", "operator 2", "ascending -1"},
                                 kMosaicLockSet},
                      MosaicCase{"LockRasterWithoutIds",
                                 {5, "", 0.0, "", 1, 1},
                                 {"method 5", "operator 1", "ascending -1"},
                                 kMosaicLockMissing}),
    [](const ::testing::TestParamInfo<MosaicCase>& info) { return std::string(info.param.name); });

// A plain test on the parameterized fixture, so GetParam must not be used here; the settings stay
// at their defaults.
TEST_F(MosaicFunction, ARefusedSettingFailsWithItsCall)
{
    GeodbRasterDataset dataset(ORXObsoleteStringImp("Mosaic"), &log, &settings);
    std::vector<std::string> calls;
    com::faults().arm("IMosaicFunction::call", E_FAIL, u"refused", 1);
    EXPECT_EQ(dataset.applyMosaicFunction(com::Ptr<IMosaicFunction>(com::make<RecordingFunction>(calls))),
              1u);
    // With default settings the method is the first call, and its refusal ends the sequence:
    // nothing is recorded and the closing message is not logged.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log.count(kMosaicRuleSet), 0u);
}

}  // namespace
