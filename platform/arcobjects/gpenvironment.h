// The geoprocessing environment: the settings geoprocessing tools share
// (here the output coordinate system), kept in a file, and the utilities
// that apply it to new datasets.
#pragma once

#include "arcobjects/esrisystem.h"
#include "arcobjects/fields.h"
#include "arcobjects/gdbxmlimport.h"
#include "arcobjects/geometry.h"
#include "arcobjects/spatialreference.h"

struct IGPEnvironmentManager : IUnknown {
    static constexpr IID iid = com::makeGuid("91C2EDF4-6E2C-43F5-B526-E1A94F6615AA");
    // Null when the environment sets no output coordinate system.
    virtual HRESULT get_OutputCoordinateSystem(ISpatialReference** reference) = 0;
    virtual HRESULT putref_OutputCoordinateSystem(ISpatialReference* reference) = 0;
    // The output spatial grids 1 to 3: 0 when the environment sets none.
    virtual HRESULT get_SpatialGrid(LONG grid, double* size) = 0;
    virtual HRESULT put_SpatialGrid(LONG grid, double size) = 0;
};

struct IGPUtilities : IUnknown {
    static constexpr IID iid = com::makeGuid("7A1B3C5D-2E4F-4A6B-8C9D-0E1F2A3B4C5D");
    // The spatial reference a new dataset gets in the environment: the
    // environment's output coordinate system, else current.  Resolutions
    // and tolerances of -1 keep the reference's own; workspace is the
    // geodatabase the dataset is made in.
    virtual HRESULT GetGPSpRefEnv(IGPEnvironmentManager* environment, ISpatialReference* current,
                                  IEnvelope* extent, double xyResolution, double xyTolerance,
                                  double zResolution, double zTolerance, IUnknown* workspace,
                                  ISpatialReference** result) = 0;
    // Sets the spatial index grids of a geometry definition: each size of
    // -1 is the environment's grid of that level; the grids are the sizes
    // from the first up to the first that is 0.  Without any, one grid of
    // size 0, which the engine sizes from the class's features.
    virtual HRESULT SetGridIndex(IGPEnvironmentManager* environment, IUnknown* inputs, double grid1,
                                 double grid2, double grid3, IUnknown* workspace,
                                 IGeometryDef* definition) = 0;
};

inline constexpr CLSID CLSID_GPUtilities = com::makeGuid("59E42101-2F33-4B6D-8CEE-EED9D98D1957");
inline constexpr CLSID CLSID_GPEnvironmentManager = com::makeGuid("2AAF2B97-8381-469B-A2A7-FBD19AE43688");
inline constexpr CLSID CLSID_FileStream = com::makeGuid("381D1AA1-C06F-11D2-9F82-00C04F8ED211");

inline constexpr IID IID_IGPEnvironmentManager = IGPEnvironmentManager::iid;
inline constexpr IID IID_IGPUtilities = IGPUtilities::iid;
