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

// Kept as lines "spatialGrid<n> <size>" for the grids it sets, then the
// line "outputCoordinateSystem" followed by the reference's stored text.
class EnvironmentManager
    : public com::Object<EnvironmentManager, IGPEnvironmentManager, IPersistStream, ISupportErrorInfo> {
public:
    HRESULT get_OutputCoordinateSystem(ISpatialReference** reference) override;
    HRESULT putref_OutputCoordinateSystem(ISpatialReference* reference) override;
    HRESULT get_SpatialGrid(LONG grid, double* size) override;
    HRESULT put_SpatialGrid(LONG grid, double size) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;

    static constexpr LONG kGrids = 3;

private:
    com::Ptr<ISpatialReference> output_;
    double grids_[kGrids] = {0.0, 0.0, 0.0};
};

class GPUtilities : public com::Object<GPUtilities, IGPUtilities, ISupportErrorInfo> {
public:
    HRESULT GetGPSpRefEnv(IGPEnvironmentManager* environment, ISpatialReference* current, IEnvelope* extent,
                          double xyResolution, double xyTolerance, double zResolution, double zTolerance,
                          IUnknown* workspace, ISpatialReference** result) override;
    HRESULT SetGridIndex(IGPEnvironmentManager* environment, IUnknown* inputs, double grid1, double grid2,
                         double grid3, IUnknown* workspace, IGeometryDef* definition) override;
};

}  // namespace aoengine
