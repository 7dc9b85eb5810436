// The engine's geoprocessing environment, the file stream it is loaded
// from, and the utilities that apply it.
#pragma once

#include "arcobjects/gpenvironment.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>

namespace aoengine {

// A file read whole when opened (mode 1) and written whole when released
// after writing (mode 2).
class FileStream : public com::Object<FileStream, IStream, IFile, ISupportErrorInfo> {
public:
    ~FileStream();
    HRESULT Open(BSTR path, LONG mode) override;
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

private:
    std::string path_;
    std::string bytes_;
    size_t position_ = 0;
    bool writing_ = false;
};

// Kept as the line "outputCoordinateSystem <the reference's stored text>".
class EnvironmentManager
    : public com::Object<EnvironmentManager, IGPEnvironmentManager, IPersistStream, ISupportErrorInfo> {
public:
    HRESULT get_OutputCoordinateSystem(ISpatialReference** reference) override;
    HRESULT putref_OutputCoordinateSystem(ISpatialReference* reference) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

private:
    com::Ptr<ISpatialReference> output_;
};

class GPUtilities : public com::Object<GPUtilities, IGPUtilities, ISupportErrorInfo> {
public:
    HRESULT GetGPSpRefEnv(IGPEnvironmentManager* environment, ISpatialReference* current, IEnvelope* extent,
                          double xyResolution, double xyTolerance, double zResolution, double zTolerance,
                          IUnknown* workspace, ISpatialReference** result) override;
};

}  // namespace aoengine
