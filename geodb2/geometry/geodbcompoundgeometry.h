// GeodbCompoundGeometry: multipart shapes (multipoints, polylines, polygons
// with their rings, multipatches held as parts) to host geometry and back.
// It walks the parts and rings and hands each to a point, path or triangle
// converter; it groups rings into polygons with holes as the engine reports
// them, moves ring starts that would read back ambiguously, joins the
// per-part measure lists and, split at arcs, hands a shape out one piece at
// a time.
#pragma once

#include "core/geodbmessages.h"

#include "geometry/igeodbgeometry.h"

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IFeatureBuffer;
struct IGeometry;
struct IGeometryCollection;
struct IRing;
struct IUnknown;
struct TableDescription;
class GeodbAtomicGeometry;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IORXArea;
class IORXCoordinateList;
class IORXCurve;
class IORXFeatureVector;
class IORXLogFile;
class IORXSession;

// One class serves both directions, and the constructor picks which: the reading one takes split
// flags and reader settings, the writing one a table description and writer settings. Fields of
// the other direction keep their defaults, so a method of one direction must not rely on them. The
// unique_ptr member makes the class non-copyable.
class GeodbCompoundGeometry final : public IGeodbGeometry {
public:
    // Reading.
    GeodbCompoundGeometry(IORXLogFile* log, uint32_t split, uint32_t neverSplit,
                          GeodbReaderSettings* settings);
    // Writing.
    GeodbCompoundGeometry(IORXLogFile* log, const TableDescription* description, uint32_t simplify,
                          GeodbWriterSettings* settings);
    // Has to be defined where GeodbAtomicGeometry is a complete type, because destroying
    // partReader_ deletes one. An inline default here would see just the forward declaration.
    ~GeodbCompoundGeometry() override;

    // Counts parts, not points. A new object has partCount_ 0 and so reports empty, while a count
    // of 1 reports non-empty even if that part holds no points.
    bool isEmpty() override { return partCount_ < 1; }
    uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    uint32_t readGeometryIntoFeature(IORXFeature& feature) override;
    // Returns the stored flag without scanning the shape, so the answer is 0 until other code has
    // set nonLinear_.
    int32_t hasNonLinearSegments() override { return nonLinear_; }
    uint32_t isExhausted() override { return exhausted_; }
    uint32_t checkGeometry(IORXGeometry& geometry, const IORXString& name) override;
    uint32_t checkFeatureGeometry(IORXFeature& feature, const IORXString& name) override;
    uint32_t writeGeometryParts(IORXGeometry& geometry, const std::string& name) override;
    uint32_t writeFeatureGeometryParts(IORXFeature& feature) override;

    uint32_t setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType);
    uint32_t setTargetFeatureBuffer(com::Ptr<IFeatureBuffer> buffer, int32_t geometryType);
    uint32_t setTargetElement(com::Ptr<IUnknown> element, int32_t geometryType);
    // Fills the shape attached (or created) in place from the feature.
    uint32_t buildFromFeature(IORXFeature& feature);
    // The reference is to the member itself: it shows a later replacement of shape_ and dangles
    // once this object is gone. Copy the pointer to keep the shape longer.
    const com::Ptr<IGeometry>& shape() const { return shape_; }

private:
    // Nested so that the visitor can reach the private members of this class.
    class GeodbMultiPatchWriterVisitor;
    // Reading.
    uint32_t readMultipoint(IORXGeometry*& geometry);
    uint32_t readPolyline(IORXGeometry*& geometry, GeodbNameValueList& pairs);
    uint32_t readPolygon(IORXGeometry*& geometry, GeodbNameValueList& pairs);
    uint32_t readRingsAsAreas(IORXGeometry*& geometry, GeodbNameValueList& pairs);
    // The vector holds raw pointers and frees nothing when it goes out of scope, so geometries
    // left in it after a failure need explicit handling.
    uint32_t readPartsOfKind(int kind, std::vector<IORXGeometry*>& kept, GeodbNameValueList& pairs);
    uint32_t combineParts(const std::vector<IORXGeometry*>& parts, bool areas, IORXGeometry*& geometry);
    uint32_t readExteriorRing(com::Ptr<IRing> ring, IORXGeometry*& area, GeodbNameValueList& pairs);
    uint32_t readMultipatch(IORXGeometry*& geometry, GeodbNameValueList& pairs);
    // The index is passed by reference, unlike in readMultipatchRing, so a group spanning several
    // parts can move the caller's position. A loop around this call must allow for that, or rings
    // could be read twice or skipped.
    uint32_t readMultipatchRingGroup(LONG& index, IORXGeometry& surfaces, GeodbNameValueList& pairs);
    uint32_t readMultipatchRing(LONG index, IORXArea*& area, GeodbNameValueList& pairs);
    uint32_t readTriangleParts(com::Ptr<IGeometry> part, int32_t type, IORXGeometry& surfaces,
                               GeodbNameValueList& pairs);
    uint32_t readPart(GeodbAtomicGeometry& reader, com::Ptr<IGeometry> part, int32_t type, IORXGeometry*& out,
                      GeodbNameValueList& pairs);
    uint32_t readSplitPiece(IORXFeature& feature);
    void setOriginalGeometry(IORXFeature& feature);
    uint32_t readPolygonIntoFeature(IORXFeature& feature);
    uint32_t readExteriorRingsIntoFeature(IORXFeature& feature);
    uint32_t readExteriorRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature);
    // Static, so the choice can rest on the feature but not on the state of this reader.
    static bool readsStraightInto(IORXFeature& feature);
    uint32_t readOnlyExteriorRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature);
    uint32_t readRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature);
    uint32_t readPartsIntoFeature(uint32_t kind, IORXFeature& feature, bool donuts);
    uint32_t readMultipatchIntoFeature(IORXFeature& feature);
    std::unique_ptr<GeodbAtomicGeometry> pathReader(uint32_t split, uint32_t compoundPart);
    // Being const, it cannot store its result in simple_; the caller has to do that.
    bool computeSimple() const;
    IORXFeature* newScratch();
    // Takes the pointer by reference so that the caller's copy can be changed too. Scratch
    // features are raw pointers, so early returns need this call as well.
    void destroyScratch(IORXFeature*& feature);
    void destroyList(IORXFeatureVector*& list, bool features);

    // Writing.
    uint32_t checkTypeAndKeyword(uint32_t type, const std::string& keyword, bool nothingToWrite,
                                 const std::string& name);
    void createShape();
    uint32_t buildFromGeometry(IORXGeometry& geometry, const std::string& name);
    uint32_t writeHostPart(IORXGeometry& part, const std::string& name);
    uint32_t writeHostDonut(IORXGeometry& donut, const std::string& name);
    uint32_t writeFeatureRings(IORXFeature& feature, IORXCoordinateList& list);
    uint32_t addWithConverter(GeodbAtomicGeometry& converter, IORXGeometry& part, const std::string& name);
    void finishShape();
    uint32_t simplifyShape();
    uint32_t buildMultipatch(IORXGeometry& geometry, const std::string& name);
    std::string formatWord() const;
    uint32_t storeShape(const std::string& name);

    // The one plain field with no default value: each constructor must set it, or it is
    // indeterminate.
    IORXLogFile* log_;
    IORXSession* session_ = nullptr;
    int32_t geometryType_ = 0;
    com::Ptr<IGeometry> shape_;
    uint32_t exhausted_ = 0;
    uint32_t split_ = 0;
    int32_t nonLinear_ = 0;
    // Together with segmentIndex_, partReader_ and currentPart_, this keeps the place between
    // calls when a shape is handed out in pieces. One part can give several pieces, so these
    // change in step; a leftover reader or segment index would mix the old shape into a new one.
    LONG nextPart_ = 0;
    LONG partCount_ = 0;
    uint32_t segmentIndex_ = 0;
    std::unique_ptr<GeodbAtomicGeometry> partReader_;
    com::Ptr<IGeometry> currentPart_;
    uint32_t neverSplit_ = 0;
    bool simple_ = false;
    GeodbReaderSettings* readerSettings_ = nullptr;
    // Writing.
    const TableDescription* description_ = nullptr;
    uint32_t simplify_ = 0;
    GeodbWriterSettings* writerSettings_ = nullptr;
    com::Ptr<IFeatureBuffer> targetBuffer_;
    com::Ptr<IUnknown> targetElement_;
};
