#include "arcobjects/engine/gpenvironment.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/shapeseam.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace aoengine {

namespace {

constexpr LONG kOpenForReading = 1;
constexpr LONG kOpenForWriting = 2;
constexpr std::string_view kOutputCoordinateSystem = "outputCoordinateSystem";

struct Registration {
    Registration()
    {
        com::registerClassOf<FileStream>(CLSID_FileStream);
        com::registerClassOf<EnvironmentManager>(CLSID_GPEnvironmentManager);
        com::registerClassOf<GPUtilities>(CLSID_GPUtilities);
    }
};

const Registration registration;

}  // namespace

// FileStream

FileStream::~FileStream()
{
    if (writing_)
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_;
}

HRESULT FileStream::Open(BSTR path, LONG mode)
{
    COM_FAULT_POINT("IFile::Open");
    path_ = utf8(com::bstrView(path));
    bytes_.clear();
    position_ = 0;
    writing_ = mode == kOpenForWriting;
    if (writing_)
        return S_OK;
    if (mode != kOpenForReading)
        return fail(E_INVALIDARG, "A file opens for reading (1) or writing (2).", IStream::iid);
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return fail(HRESULT_FROM_WIN32(2), "The file " + path_ + " cannot be opened.", IStream::iid);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    return S_OK;
}

HRESULT FileStream::Read(void* buffer, ULONG size, ULONG* read)
{
    COM_FAULT_POINT("IStream::Read");
    const size_t count = std::min<size_t>(size, bytes_.size() - position_);
    if (count)
        std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (read)
        *read = static_cast<ULONG>(count);
    return count < size ? S_FALSE : S_OK;
}

HRESULT FileStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    COM_FAULT_POINT("IStream::Write");
    if (!writing_)
        return fail(E_ACCESSDENIED, "The file is not open for writing.", IStream::iid);
    bytes_.append(static_cast<const char*>(buffer), size);
    if (written)
        *written = size;
    return S_OK;
}

// EnvironmentManager

HRESULT EnvironmentManager::get_OutputCoordinateSystem(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGPEnvironmentManager::get_OutputCoordinateSystem");
    AOE_CHECK_OUT(reference);
    *reference = output_.GetInterfacePtr();
    if (*reference)
        (*reference)->AddRef();
    return S_OK;
}

HRESULT EnvironmentManager::putref_OutputCoordinateSystem(ISpatialReference* reference)
{
    COM_FAULT_POINT("IGPEnvironmentManager::putref_OutputCoordinateSystem");
    output_ = reference;
    return S_OK;
}

HRESULT EnvironmentManager::Load(IStream* stream)
{
    COM_FAULT_POINT("IPersistStream::Load");
    if (!stream)
        return fail(E_POINTER, "There is no stream to load from.", IPersistStream::iid);
    std::string text;
    char chunk[4096];
    for (;;) {
        ULONG got = 0;
        if (HRESULT hr = stream->Read(chunk, sizeof chunk, &got); FAILED(hr))
            return hr;
        text.append(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    output_ = nullptr;
    if (text.empty())
        return S_OK;
    const size_t end = text.find('\n');
    if (text.compare(0, end, kOutputCoordinateSystem) != 0 || end == std::string::npos)
        return fail(E_INVALIDARG, "The stream holds no geoprocessing environment.", IPersistStream::iid);
    com::Ptr<ISpatialReference> reference;
    if (HRESULT hr = decodeSpatialReference(utf16(std::string_view(text).substr(end + 1)), &reference);
        FAILED(hr))
        return fail(hr, "The output coordinate system of the environment cannot be read.",
                    IPersistStream::iid);
    output_ = reference;
    return S_OK;
}

HRESULT EnvironmentManager::Save(IStream* stream, BOOL)
{
    COM_FAULT_POINT("IPersistStream::Save");
    if (!stream)
        return fail(E_POINTER, "There is no stream to save to.", IPersistStream::iid);
    if (!output_)
        return S_OK;
    std::u16string reference;
    if (HRESULT hr = encodeSpatialReference(output_, reference); FAILED(hr))
        return hr;
    const std::string text = std::string(kOutputCoordinateSystem) + "\n" + utf8(reference);
    return stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr);
}

// GPUtilities

HRESULT GPUtilities::GetGPSpRefEnv(IGPEnvironmentManager* environment, ISpatialReference* current, IEnvelope*,
                                   double, double, double, double, IUnknown*, ISpatialReference** result)
{
    COM_FAULT_POINT("IGPUtilities::GetGPSpRefEnv");
    AOE_CHECK_OUT(result);
    *result = nullptr;
    if (!environment)
        return fail(E_POINTER, "There is no geoprocessing environment.", IID_IGPUtilities);
    com::Ptr<ISpatialReference> output;
    if (HRESULT hr = environment->get_OutputCoordinateSystem(&output); FAILED(hr))
        return hr;
    ISpatialReference* chosen = output ? output.GetInterfacePtr() : current;
    if (!chosen)
        return fail(E_POINTER, "Neither the environment nor the caller gives a spatial reference.",
                    IID_IGPUtilities);
    *result = chosen;
    chosen->AddRef();
    return S_OK;
}

}  // namespace aoengine
