// GeodbMultipatchGeometry: one multipatch shape to one host multi-surface
// and back.  Patches become faces (inner rings as holes of the face before
// them), triangle strips, fans and meshes, with vertex normals, texture
// coordinates and one appearance per material; a textured material's
// pixels are read only when the host asks for them.  Written host surfaces,
// solids and meshes become the row's multipatch, their texture rasters
// passing through image files in a private directory of the write.
#pragma once

#include "geometry/igeodbgeometry.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/row.h"

#include "com/ptr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IORXLogFile;
class IORXMultiSurface;
class IORXSession;
class IORXSurface;
struct GeodbReaderSettings;
struct GeodbWriterSettings;
struct TableDescription;

class GeodbMultipatchGeometry final : public IGeodbGeometry {
public:
    GeodbMultipatchGeometry(IORXLogFile* log, const GeodbReaderSettings* settings);
    // For writing rows of the table described.
    GeodbMultipatchGeometry(IORXLogFile* log, const TableDescription* description,
                            const GeodbWriterSettings* settings);
    ~GeodbMultipatchGeometry() override;

    // Keeps the feature buffer whose shape receives the multipatch: 0, or
    // 1 when there is no host session.
    [[nodiscard]] uint32_t setTargetGeometry(com::Ptr<IFeatureBuffer> buffer);

    // Keeps the multipatch and its patch description: 0, or 1 when the
    // shape has no description or there is no host session.
    [[nodiscard]] uint32_t setSourceGeometry(com::Ptr<IGeometry> shape);

    bool isEmpty() override;
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    [[nodiscard]] uint32_t readGeometryIntoFeature(IORXFeature& feature) override;
    int32_t hasNonLinearSegments() override { return 0; }
    [[nodiscard]] uint32_t isExhausted() override { return done_; }
    [[nodiscard]] uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) override;
    [[nodiscard]] uint32_t checkFeatureGeometry(IORXFeature& feature, const IORXString& name) override;
    [[nodiscard]] uint32_t writeGeometryParts(IORXGeometry& geometry, const std::string& name) override;
    [[nodiscard]] uint32_t writeFeatureGeometryParts(IORXFeature& feature) override;

private:
    // The vertices of one patch as flat arrays; s and v are empty unless
    // the patch has one texture vertex per vertex (v is 1 - t).
    struct PatchVertices {
        unsigned count = 0;
        std::vector<double> x, y, z, nx, ny, nz, s, v;
        bool textured() const { return !s.empty(); }
    };

    [[nodiscard]] uint32_t readPatch(LONG patch, IORXMultiSurface& surfaces);
    [[nodiscard]] uint32_t readPatchVertices(LONG patch, PatchVertices& vertices);
    [[nodiscard]] uint32_t readNormal(LONG patch, LONG vertex, PatchVertices& vertices);
    [[nodiscard]] uint32_t readRingPatch(LONG patch, IORXSurface*& face);
    [[nodiscard]] uint32_t readTriangleSurfacePatch(LONG patch, bool strip, IORXSurface*& surface);
    [[nodiscard]] uint32_t readInnerRingPatch(LONG patch, IORXMultiSurface& surfaces);
    [[nodiscard]] uint32_t readTrianglesPatch(LONG patch, IORXSurface*& mesh);
    [[nodiscard]] uint32_t finishPart(LONG patch, IORXSurface& surface);
    [[nodiscard]] uint32_t appearanceOfPatch(LONG patch, int32_t& reference);
    [[nodiscard]] uint32_t appearanceForMaterial(LONG material, int32_t& reference);
    [[nodiscard]] uint32_t readMaterialTexture(LONG material, int32_t& reference);
    [[nodiscard]] uint32_t unexpected() const;
    [[nodiscard]] uint32_t addBuiltMultipatch(com::Ptr<IGeometry> multipatch);
    std::string formatWord() const;

    IORXLogFile* log_;
    const GeodbReaderSettings* readerSettings_ = nullptr;
    const GeodbWriterSettings* writerSettings_ = nullptr;
    const TableDescription* description_ = nullptr;
    com::Ptr<IFeatureBuffer> target_;
    IORXSession* session_ = nullptr;
    uint32_t done_ = 0;
    com::Ptr<IGeometry> source_;
    com::Ptr<IGeneralMultiPatchInfo> info_;
    std::map<LONG, int32_t> appearances_;  // material index -> appearance reference
};
