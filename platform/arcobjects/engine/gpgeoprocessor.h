// The engine's geoprocessor with the tools that create geodatabases, and
// the variant array that carries tool parameters.
#pragma once

#include "arcobjects/gpgeoprocessor.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace aoengine {

class VariantArray : public com::Object<VariantArray, IVariantArray, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Element(LONG index, VARIANT* value) override;
    HRESULT put_Element(LONG index, VARIANT value) override;
    HRESULT Add(VARIANT value) override;
    HRESULT Remove(LONG index) override;
    HRESULT RemoveAll() override;
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    std::vector<com::Variant> items_;
};

class GeoProcessorResult : public com::Object<GeoProcessorResult, IGeoProcessorResult> {
public:
    HRESULT get_Status(LONG* status) override;
    HRESULT get_ReturnValue(VARIANT* value) override;
    HRESULT get_MessageCount(LONG* count) override;
    HRESULT GetMessage(LONG index, BSTR* message) override;

    void addMessage(std::u16string message) { messages_.push_back(std::move(message)); }
    void finish(bool succeeded, std::u16string value);

private:
    LONG status_ = esriJobFailed;
    std::u16string value_;
    std::vector<std::u16string> messages_;
};

class GeoProcessor : public com::Object<GeoProcessor, IGeoProcessor, ISupportErrorInfo> {
public:
    HRESULT Execute(BSTR toolName, IVariantArray* parameters, IUnknown* trackCancel,
                    IGeoProcessorResult** result) override;
    HRESULT IsToolAvailable(BSTR toolName, VARIANT_BOOL* available) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
};

// The release a geodatabase of the requested version is stored with, as the
// engine keeps it ("major.minor.bugfix" of the geodatabase schema, whose
// major 3 is release 10): "10.0" gives "3.0.0", "9.3" gives "2.3.0".  False
// for a text that names no release from 9.2 on.
bool storedReleaseOfVersion(const std::u16string& version, std::string& release);

}  // namespace aoengine
