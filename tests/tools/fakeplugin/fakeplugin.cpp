// A plug-in library of the tests: the same entry points as libgeodb2.so
// over a reader that makes numbered features and a writer that keeps one
// line per feature in its dataset file, so that the driver's read, write
// and copy runs can be followed from end to end.
//
// Reader "FAKE": makes <keyword>_COUNT features (directive, default 3) of
// type "item" with the attribute "n"; read fails on feature
// <keyword>_FAIL_AT and throws at <keyword>_THROW_AT when set; open fails
// when <keyword>_OPEN_FAILS is 1 and close when <keyword>_CLOSE_FAILS is 1.  Writer "FAKE": appends "type n"
// lines to the dataset file; a feature with the attribute "reject" fails the write.
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxreader.h"
#include "orx/iorxstring.h"
#include "orx/iorxwriter.h"
#include "orx/orxplugincapabilities.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

class IORXCoordSysManager;
class IORXPluginServices;
class IORXSession;
struct MemoryErrorInfo;

namespace {

class Text final : public IORXString {
public:
    const char* assign(const char* text) override
    {
        value = text ? text : "";
        return text;
    }
    char* data() override { return value.data(); }
    void assignN(const char* text, int32_t length) override
    {
        value.assign(text, static_cast<size_t>(length));
    }
    const char* data() const override { return value.c_str(); }
    uint32_t length() const override { return static_cast<uint32_t>(value.size()); }
    void toEncoding27() override {}
    void fromEncoding27() override {}
    void toEncoding0() override {}
    void fromEncoding0() override {}
    std::string value;
};

IORXMappingFile* g_mapping = nullptr;
IORXLogFile* g_log = nullptr;

int64_t directiveNumber(const std::string& keyword, const char* suffix, int64_t fallback)
{
    Text value;
    if (!g_mapping || !g_mapping->fetchDirective(keyword.c_str(), "FAKE", suffix, value))
        return fallback;
    return std::atoll(value.value.c_str());
}

class FakeReader final : public IORXReader {
public:
    explicit FakeReader(std::string keyword) : keyword_(std::move(keyword)) {}
    uint32_t open(const char*, IORXStringArray&) override
    {
        count_ = directiveNumber(keyword_, "_COUNT", 3);
        failAt_ = directiveNumber(keyword_, "_FAIL_AT", -1);
        throwAt_ = directiveNumber(keyword_, "_THROW_AT", -1);
        return directiveNumber(keyword_, "_OPEN_FAILS", 0) == 1 ? 1 : 0;
    }
    uint32_t abort() override { return 0; }
    uint32_t close() override { return directiveNumber(keyword_, "_CLOSE_FAILS", 0) == 1 ? 1 : 0; }
    uint32_t getVersion() override { return 21; }
    uint32_t read(IORXFeature& feature, uint32_t& endOfData) override
    {
        endOfData = next_ >= count_ ? 1 : 0;
        if (endOfData)
            return 0;
        if (next_ == failAt_)
            return 1;
        if (next_ == throwAt_)
            throw std::runtime_error("table item: the row cannot be read");
        feature.setFeatureType("item");
        feature.setAttributeInt64("n", next_++);
        return 0;
    }
    uint32_t readSchema(IORXFeature&, uint32_t& endOfData) override
    {
        endOfData = 1;
        return 0;
    }

private:
    std::string keyword_;
    int64_t count_ = 0;
    int64_t failAt_ = -1;
    int64_t throwAt_ = -1;
    int64_t next_ = 0;
};

class FakeWriter final : public IORXWriter {
public:
    uint32_t open(const char* dataset) override
    {
        out_.open(dataset, std::ios::app);
        return out_ ? 0 : 1;
    }
    uint32_t abort() override
    {
        out_ << "aborted\n";
        return 0;
    }
    uint32_t close() override
    {
        out_ << "closed\n";
        out_.close();
        return 0;
    }
    uint32_t getVersion() override { return 21; }
    uint32_t write(IORXFeature& feature) override
    {
        if (feature.attributeExists("reject"))
            return 1;
        Text n;
        feature.getAttribute("n", n);
        out_ << feature.getFeatureType() << ' ' << n.value << '\n';
        return 0;
    }
    uint32_t operation7() override { return 0; }

private:
    std::ofstream out_;
};

class Capabilities final : public ORXPluginCapabilities {
public:
    Capabilities() { version = "fake"; }
    const char* applyLocale(int, const char*) override { return "C"; }
};

}  // namespace

extern "C" {

uint32_t ORX_initialize(IORXPluginServices*)
{
    return 0;
}
void ORX_acceptSession(IORXSession*) {}
ORXPluginCapabilities* ORX_getPluginCapabilities()
{
    static Capabilities capabilities;
    return &capabilities;
}
uint32_t ORX_createReader(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager*,
                          IORXReader** reader, const char* type, const char* keyword)
{
    g_log = log;
    g_mapping = mapping;
    *reader = std::string(type) == "FAKE" ? new FakeReader(keyword) : nullptr;
    return *reader ? 0 : 1;
}
uint32_t ORX_destroyReader(IORXReader*& reader)
{
    delete reader;
    reader = nullptr;
    return 0;
}
uint32_t ORX_createWriter(IORXLogFile* log, IORXMappingFile* mapping, IORXCoordSysManager*,
                          IORXWriter** writer, const char* type, const char*)
{
    g_log = log;
    g_mapping = mapping;
    *writer = std::string(type) == "FAKE" ? new FakeWriter : nullptr;
    return *writer ? 0 : 1;
}
uint32_t ORX_destroyWriter(IORXWriter*& writer)
{
    delete writer;
    writer = nullptr;
    return 0;
}
using MemoryErrorHandler = int32_t (*)(MemoryErrorInfo*);
MemoryErrorHandler DllSetMemoryErrorHandler(IORXLogFile*, const char*)
{
    return nullptr;
}

}  // extern "C"
