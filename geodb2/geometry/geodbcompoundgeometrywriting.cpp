// The writing side of GeodbCompoundGeometry: checks of the host geometry
// against the shape kind, and the shape built part by part through point
// and path converters.
#include "geometry/geodbcompoundgeometry.h"

#include "core/comresult.h"
#include "core/status.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"
#include "geometry/geodbshaperefusal.h"
#include "geometry/geodbtrianglegeometry.h"
#include "geometry/orxendpointvisitor.h"

#include "core/tabledescription.h"

#include "core/geodbfeaturepredicates.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbtypevisitor.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/geometrytopology.h"
#include "arcobjects/row.h"
#include "arcobjects/spatialreference.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

namespace {

// A missing object answers false, so a feature that carries coordinates but no geometry object
// still gets written. Only an existing object of the null kind counts as nothing to write.
bool isNullGeometry(const IORXGeometry* geometry)
{
    return geometry && geometry->isKind(kORXNull);
}

// Shape kinds without an entry give nullptr, which createShape turns into a ComError. A new
// multi-part kind therefore needs a case here as well as in the converters.
const CLSID* shapeClass(int32_t kind)
{
    switch (kind) {
    case esriGeometryMultipoint: return &CLSID_Multipoint;
    case esriGeometryPolyline: return &CLSID_Polyline;
    case esriGeometryPolygon: return &CLSID_Polygon;
    case esriGeometryMultiPatch: return &CLSID_MultiPatch;
    default: return nullptr;
    }
}

}  // namespace

// Surfaces into the parts of a multipatch: faces become rings typed by
// their place in the face, triangle fans and strips parts of their own.
class GeodbCompoundGeometry::GeodbMultiPatchWriterVisitor final : public IORXGeometryVisitorConst {
public:
    // The shape must exist, be a multipatch and still be empty, since ringCounter_ starts at 0.
    // The tools are held by reference and must outlive the visitor. Each visit method answers 0 to
    // go on and non-zero to stop the whole walk.
    GeodbMultiPatchWriterVisitor(com::Ptr<IGeometry> shape, ORXGeometryTools& tools, std::string name,
                                 IORXLogFile* log, const TableDescription* description, uint32_t simplify)
        : shape_(shape), tools_(tools), name_(std::move(name)), log_(log), description_(description),
          simplify_(simplify)
    {
    }

    int getVersion() const override { return kORXGeometryVisitorVersion; }
    // The aggregate adds nothing of its own: each part comes back to this visitor through its
    // accept call. A null part fails like a refused one, and the first failure ends the walk
    // without removing parts already added to the shape.
    int visitAggregate(const IORXAggregate& g) override
    {
        for (unsigned i = 0; i < g.partCount(); ++i)
            if (const IORXGeometry* part = g.getPart(i); !part || part->acceptGeometryVisitorConst(*this))
                return 1;
        return 0;
    }
    int visitMultiSurface(const IORXMultiSurface& g) override
    {
        for (unsigned i = 0; i < g.partCount(); ++i)
            if (const IORXGeometry* part = g.getPart(i); !part || part->acceptGeometryVisitorConst(*this))
                return 1;
        return 0;
    }
    int visitTriangleStrip(const IORXTriangleStrip& g) override
    {
        GeodbTriangleStripGeometry strip(log_, description_);
        return addTriangles(strip, g);
    }
    int visitTriangleFan(const IORXTriangleFan& g) override
    {
        GeodbTriangleFanGeometry fan(log_, description_);
        return addTriangles(fan, g);
    }
    // A face without an area, or with an area that is neither donut nor simple, adds nothing and
    // still succeeds. A donut must write its outer boundary first, because the plain rings of a
    // multipatch belong to the first ring before them. A face with two holes gives FirstRing,
    // Ring, Ring, and one without holes a single OuterRing.
    int visitFace(const IORXFace& g) override
    {
        const IORXArea* area = g.getArea();
        if (!area)
            return 0;
        if (const auto* donut = static_cast<const IORXDonut*>(area->castTo(kORXDonut))) {
            if (writeRing(donut->getOuterBoundary(), esriMultiPatchFirstRing))
                return 1;
            for (unsigned i = 0; i < donut->numInnerBoundaries(); ++i)
                if (writeRing(donut->getInnerBoundary(i), esriMultiPatchRing))
                    return 1;
            return 0;
        }
        if (const auto* simple = static_cast<const IORXSimpleArea*>(area->castTo(kORXSimpleArea)))
            return writeRing(simple, esriMultiPatchOuterRing);
        return 0;
    }
    // Kinds a multipatch cannot hold.
    int visitPoint(const IORXPoint&) override { return 1; }
    int visitMultiPoint(const IORXMultiPoint&) override { return 1; }
    int visitArc(const IORXArc&) override { return 1; }
    int visitLine(const IORXLine&) override { return 1; }
    int visitPath(const IORXPath&) override { return 1; }
    int visitMultiCurve(const IORXMultiCurve&) override { return 1; }
    int visitMultiArea(const IORXMultiArea&) override { return 1; }
    int visitPolygon(const IORXPolygon&) override { return 1; }
    int visitDonut(const IORXDonut&) override { return 1; }
    int visitText(const IORXText&) override { return 1; }
    int visitGeometryKindC(const IORXGeometryKindC&) override { return 1; }
    int visitEllipse(const IORXEllipse&) override { return 1; }
    int visitGeometryKindD(const IORXGeometryKindD&) override { return 1; }
    int visitRaster(const IORXRaster&) override { return 1; }
    int visitGeometryKindE(const IORXGeometryKindE&) override { return 1; }
    int visitGeometryKindF(const IORXGeometryKindF&) override { return 1; }
    int visitCurveKindA(const IORXCurveKindA&) override { return 1; }
    int visitCurveKindB(const IORXCurveKindB&) override { return 1; }
    // Solids and composite surfaces are written as the faces they are made
    // of; the kinds with a converted form as that form.
    int visitBoundarySolid(const IORXBoundarySolid& g) override
    {
        // Outer and inner surfaces take the same path, and ring types depend on the single face
        // alone, so nothing in the shape marks a surface as an inner one.
        for (unsigned i = 0; i < g.outerSurfaceCount(); ++i)
            if (visitMember(g.getOuterSurface(i)))
                return 1;
        for (unsigned i = 0; i < g.innerSurfaceCount(); ++i)
            if (visitMember(g.getInnerSurface(i)))
                return 1;
        return 0;
    }
    int visitCompositeSurface(const IORXCompositeSurface& g) override
    {
        for (unsigned i = 0; i < g.surfaceCount(); ++i)
            if (visitMember(g.getSurface(i)))
                return 1;
        return 0;
    }
    int visitMultiSolid(const IORXMultiSolid& g) override
    {
        for (unsigned i = 0; i < g.solidCount(); ++i)
            if (visitMember(g.getSolid(i)))
                return 1;
        return 0;
    }
    int visitCompositeSolid(const IORXCompositeSolid& g) override
    {
        for (unsigned i = 0; i < g.simpleSolidCount(); ++i)
            if (visitMember(g.getSimpleSolid(i)))
                return 1;
        return 0;
    }
    // A mesh is written face by face.
    int visitMesh(const IORXMesh& g) override
    {
        auto& mesh = const_cast<IORXMesh&>(g);  // its parts are made on demand
        if (mesh.prepareParts() != 0)
            return 1;
        IORXPartIterator* parts = mesh.createPartIterator();
        if (!parts)
            return 1;
        int status = 0;
        // A failure is kept in the status instead of being returned from the loop, so that the
        // iterator goes back to the mesh in either case.
        for (IORXGeometry* part = parts->next(); part && status == 0; part = parts->next())
            status = failedAsOne(part->acceptGeometryVisitorConst(*this));
        mesh.destroyPartIterator(parts);
        return status;
    }
    int visitSolidKindA(const IORXSolidKindA& g) override { return visitConverted(g.asBoundarySolid()); }
    int visitSolidKindB(const IORXSolidKindB& g) override { return visitConverted(g.asBoundarySolid()); }
    int visitSurfaceKindA(const IORXSurfaceKindA& g) override { return visitConverted(g.asFace()); }
    // This form goes through visitMember and is not released afterwards, unlike the results passed
    // to visitConverted. Swapping the two helpers would change who frees the object.
    int visit3DKindA(const IORX3DKindA& g) override { return visitMember(g.asGeometry()); }
    int visit3DKindB(const IORX3DKindB& g) override { return visitConverted(g.asGeometry()); }
    int visitGeometryKindA(const IORXGeometryKindA& g) override { return visitConverted(g.asGeometry()); }

private:
    // A null member counts as a failure, and any non-zero status from the member is reduced to 1.
    int visitMember(const IORXGeometry* member)
    {
        return !member || member->acceptGeometryVisitorConst(*this);
    }
    // A form made for the visit, released after it.
    int visitConverted(IORXGeometry* converted)
    {
        if (!converted)
            return 1;
        // The visit must be finished before the release, since the parts are read from the
        // converted object while it is walked.
        const int status = converted->acceptGeometryVisitorConst(*this);
        tools_.releaseGeometry(converted);
        return failedAsOne(status);
    }

    int addTriangles(GeodbAtomicGeometry& converter, const IORXGeometry& g)
    {
        (void)converter.setTargetCollection(com::Ptr<IGeometryCollection>(shape_), esriGeometryMultiPatch);
        // The converter appends to the collection it was given just above, so the target has to be
        // set before this call.
        if (converter.addPartFromGeometry(const_cast<IORXGeometry&>(g), name_))
            return 1;
        // Fans and strips get no ring type, but they take a place in the collection and must be
        // counted. After one strip the counter is 1, and the next ring is then looked up at index
        // 1, not 0.
        ++ringCounter_;
        return 0;
    }

    // Adds one boundary as a ring and then sets its type. A missing boundary is skipped with
    // success and leaves the counter alone, because nothing entered the collection.
    int writeRing(const IORXSimpleArea* boundary, esriMultiPatchRingType type)
    {
        if (!boundary)
            return 0;
        // The boundary is const, while orientRings changes its object, so the work is done on an
        // area made by the tools. That area belongs to this method and has to be released on each
        // way out.
        IORXSimpleArea* area = tools_.makeSimpleArea(*boundary);
        if (!area || !area->getBoundary()) {
            tools_.releaseGeometry(area);
            return 1;
        }
        area->orientRings(kORXOuterClockwise);
        // The target kind given to the converter is polygon although the shape is a multipatch:
        // the part has to come out as a ring, or the cast to IRing below would yield nothing.
        GeodbPathGeometry ring(log_, description_, simplify_, 0);
        (void)ring.setTargetCollection(com::Ptr<IGeometryCollection>(shape_), esriGeometryPolygon);
        const uint32_t status = ring.addPartFromGeometry(*area->getBoundary(), name_);
        tools_.releaseGeometry(area);
        if (status)
            return 1;
        com::Ptr<IGeometry> added;
        // The converter does not hand back what it added, so the ring is fetched by its index. The
        // type can be set only now, because PutRingType acts on a ring that is already in the
        // multipatch.
        noteComResult(com::Ptr<IGeometryCollection>(shape_)->get_Geometry(ringCounter_, &added), log_);
        if (!added || FAILED(com::Ptr<IMultiPatch>(shape_)->PutRingType(com::Ptr<IRing>(added), type)))
            return 1;
        ++ringCounter_;
        return 0;
    }

    com::Ptr<IGeometry> shape_;
    // Count of the parts added so far, and so the index of the next one. It must go up by one for
    // each part that enters the collection, or ring types would land on the wrong part.
    LONG ringCounter_ = 0;
    ORXGeometryTools& tools_;
    std::string name_;
    IORXLogFile* log_;
    const TableDescription* description_;
    uint32_t simplify_;
};

std::string GeodbCompoundGeometry::formatWord() const
{
    return formatWordOf(writerSettings_ ? writerSettings_->formatType : kFormatNone);
}

// Missing tools or a shape that is no multipatch end with 1 and no message from here. One refused
// part anywhere in the geometry fails the whole multipatch, which is then logged with the format
// and the name.
uint32_t GeodbCompoundGeometry::buildMultipatch(IORXGeometry& geometry, const std::string& name)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools || !com::Ptr<IMultiPatch>(shape_))
        return 1;
    GeodbMultiPatchWriterVisitor visitor(shape_, *tools, name, log_, description_, simplify_);
    if (geometry.acceptGeometryVisitorConst(visitor))
        return logNumberedMessage(log_, kORXError, kMultipatchNotWritten, formatWord(), name);
    finishShape();
    return 0;
}

// Has to run before the checks and the writing, which choose their path by geometryType_. The
// target is kept even if the session cannot be had, so the caller must heed the non-zero result.
// If an element is set too, storeShape prefers this buffer.
uint32_t GeodbCompoundGeometry::setTargetFeatureBuffer(com::Ptr<IFeatureBuffer> buffer, int32_t geometryType)
{
    targetBuffer_ = buffer;
    geometryType_ = geometryType;
    return getUtilityService(log_, session_) || !session_;
}

uint32_t GeodbCompoundGeometry::setTargetElement(com::Ptr<IUnknown> element, int32_t geometryType)
{
    targetElement_ = element;
    geometryType_ = geometryType;
    return getUtilityService(log_, session_) || !session_ ? kFailedAsOne : 0;
}

// Compares the host type and keyword with the shape kind. A multipatch is not limited by type
// here, only by the annotation and dimension keywords.
uint32_t GeodbCompoundGeometry::checkTypeAndKeyword(uint32_t type, const std::string& keyword,
                                                    bool nothingToWrite, const std::string& name)
{
    // A multipoint takes points only, and an arc or ellipse is refused by its keyword even when
    // its type code says point.
    bool mismatch = geometryType_ == esriGeometryMultipoint &&
                    (type != kORXTypePoint || keyword == "geodb_arc" || keyword == "geodb_ellipse");
    mismatch = mismatch || keyword == "geodb_annotation" || keyword == "geodb_dimension";
    if (mismatch)
        return nothingToWrite ? 0 : logNumberedMessage(log_, kORXError, kNotWritableGeometry, name);
    if (geometryType_ == esriGeometryPolyline && type != kORXTypeLine)
        return logNumberedMessage(log_, kORXError, kNotALineGeometry, name);
    if (geometryType_ == esriGeometryPolygon && type != kORXTypeArea && type != kORXTypeDonut)
        return logNumberedMessage(log_, kORXError, kNotAPolygonGeometry, name);
    return 0;
}

// For an aggregate, the type to check is the one its parts share; parts of differing types set it
// to 0, which stands for no single type. A null geometry passes without a message, while a feature
// with no geometry object is still checked.
uint32_t GeodbCompoundGeometry::checkFeatureGeometry(IORXFeature& feature, const IORXString& name)
{
    uint32_t type = feature.getGeometryType();
    if (type == kORXFeatureAggregate && !allPartsSameType(feature, type))
        type = 0;
    ORXObsoleteStringImp keyword;
    feature.getAttribute("geodb_type", keyword);
    const bool nothing = isNullGeometry(feature.getGeometry());
    if (nothing)
        return 0;
    return checkTypeAndKeyword(type, keyword.str(), nothing, std::string(name.data(), name.length()));
}

uint32_t GeodbCompoundGeometry::checkGeometry(IORXGeometry& geometry, const IORXString& name)
{
    uint32_t type = geometry.getTypeCode();
    if (type == kORXFeatureAggregate && !aggregatePartsSameType(geometry, type))
        type = 0;
    // A bare geometry has no geodb_type attribute to read, so the keyword comes from visiting it.
    // A non-zero status of the visit is passed to the caller as it is.
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    if (const int status = geometry.acceptGeometryVisitorConst(visitor))
        return static_cast<uint32_t>(status);
    bool started = false;
    // A geometry in which no start point is found counts as empty and passes the check, whatever
    // its type. writeGeometryParts uses the same test, so both agree on what is empty.
    if (const uint32_t status = findStartPoint(geometry, started))
        return status;
    if (isNullGeometry(&geometry) || !started)
        return 0;
    return checkTypeAndKeyword(type, visitor.getKeyword(), false, std::string(name.data(), name.length()));
}

// Starts each write with a fresh, empty shape. The old one is dropped first, so a failed creation
// cannot leave the previous shape to be stored again. The spatial reference is set before parts
// are added, and a failure to set it does not stop the write.
void GeodbCompoundGeometry::createShape()
{
    shape_ = nullptr;
    if (const CLSID* clsid = shapeClass(geometryType_))
        shape_ = createEsriObject<IGeometry>(*clsid);
    if (!shape_)
        throw com::ComError(E_POINTER, nullptr);
    noteComResult(shape_->putref_SpatialReference(description_ ? description_->spatialReference : nullptr),
                  log_);
}

uint32_t GeodbCompoundGeometry::writeFeatureGeometryParts(IORXFeature& feature)
{
    // A classic shape (coordinates without a geometry object) is written
    // too: it is the form most features arrive in.
    if (!isNullGeometry(feature.getGeometry()) && (feature.hasGeometry() || feature.numCoords() > 0)) {
        createShape();
        // Simplifying needs the complete shape, so it follows the build and runs only when
        // simplify_ is set. A failure in either step returns before anything is stored.
        if (buildFromFeature(feature) || (simplify_ && simplifyShape()))
            return 1;
    }
    // Reached also when there was nothing to write; in that case no shape has been created in this
    // call.
    return storeShape(featureTypeText(feature));
}

// Counterpart of writeFeatureGeometryParts for a bare geometry. Having no coordinate count to ask
// for, it decides by the start point whether there is something to build.
uint32_t GeodbCompoundGeometry::writeGeometryParts(IORXGeometry& geometry, const std::string& name)
{
    bool started = false;
    if (const uint32_t status = findStartPoint(geometry, started))
        return status;
    if (started) {
        createShape();
        if (buildFromGeometry(geometry, name) || (simplify_ && simplifyShape()))
            return 1;
    }
    return failedAsOne(storeShape(name));
}

// Each part of the list becomes a part of its own in the shape, so a donut with two holes gives
// three rings. The list stays the caller's, who has to release it after success and failure alike.
uint32_t GeodbCompoundGeometry::writeFeatureRings(IORXFeature& feature, IORXCoordinateList& list)
{
    com::Ptr<IGeometryCollection> collection(shape_);
    while (list.hasCoordinates()) {
        GeodbPathGeometry ring(log_, description_, simplify_, 0);
        (void)ring.setTargetCollection(collection, geometryType_);  // keeps the target; cannot fail
        if (ring.addPartFromFeature(feature, list))
            return 1;
        list.nextPart();
    }
    return 0;
}

uint32_t GeodbCompoundGeometry::buildFromFeature(IORXFeature& feature)
{
    const std::string name = featureTypeText(feature);
    const uint32_t type = feature.getGeometryType();
    // Tested before a coordinate list is taken, so this return has nothing to release.
    if (geometryType_ == esriGeometryPolygon && feature.queryAreaFlag(0) != 0) {
        logNumberedMessage(log_, kORXError, kAreaNotConvertible, name);
        return 1;
    }
    com::Ptr<IGeometryCollection> collection(shape_);
    uint32_t status = 0;
    if (type == kORXFeatureAggregate) {
        IORXCoordinateList* list = feature.getCoordinateList(1, 0);
        // The status is part of the loop condition, so a failed part ends the loop and still
        // reaches the release of the list below.
        while (status == 0 && list && list->hasCoordinates()) {
            if (geometryType_ == esriGeometryPolygon && list->partGeometryType() == kORXFeatureDonut) {
                // A donut inside an aggregate has a list of its own for its rings. That list goes
                // back to the list it was taken from, before the outer one moves to the next part.
                IORXCoordinateList* rings = list->takePartList(0, 1);
                status = rings ? writeFeatureRings(feature, *rings) : 1;
                if (rings)
                    list->releasePartList(rings);
            } else if (geometryType_ == esriGeometryMultipoint) {
                GeodbPointGeometry point(log_, description_);
                (void)point.setTargetCollection(collection, geometryType_);  // keeps the target; cannot fail
                status = point.addPartFromFeature(feature, *list);
            } else if (geometryType_ == esriGeometryPolyline || geometryType_ == esriGeometryPolygon) {
                GeodbPathGeometry path(log_, description_, simplify_, 0);
                (void)path.setTargetCollection(collection, geometryType_);  // keeps the target; cannot fail
                status = path.addPartFromFeature(feature, *list);
            } else {
                // Shape kinds other than multipoint, polyline and polygon end here, multipatch
                // among them: this path has converters for those three only.
                status = logNumberedMessage(log_, kORXError, kUnexpectedObject);
            }
            list->nextPart();
        }
        if (list)
            feature.releaseCoordinateList(list);
    } else if (type == kORXFeatureDonut ||
               ((type == kORXFeatureLine || type == kORXFeatureArea) &&
                (geometryType_ == esriGeometryPolyline || geometryType_ == esriGeometryPolygon))) {
        // A single line or area (a search shape) is one part, like a ring.
        IORXCoordinateList* list = feature.getCoordinateList(0, 1);
        // Without a list the single part fails, since there is nothing the shape could be built
        // from.
        status = list ? writeFeatureRings(feature, *list) : 1;
        if (list)
            feature.releaseCoordinateList(list);
    } else if (geometryType_ == esriGeometryMultipoint && type == kORXFeaturePoint) {
        IORXCoordinateList* list = feature.getCoordinateList(0, 0);
        // Unlike the case above, a missing list or one without coordinates leaves the status at 0,
        // and the multipoint stays empty.
        if (list && list->hasCoordinates()) {
            GeodbPointGeometry point(log_, description_);
            (void)point.setTargetCollection(collection, geometryType_);  // keeps the target; cannot fail
            status = point.addPartFromFeature(feature, *list);
        }
        if (list)
            feature.releaseCoordinateList(list);
    } else if (geometryType_ == esriGeometryMultipoint) {
        return logNumberedMessage(log_, kORXError, kNotPointsForMultipoint);
    } else {
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    }
    if (status)
        return 1;
    finishShape();
    return 0;
}

// Binds the converter to the current shape and then lets it append the part. The target must be
// set first, and the converter serves for this one part.
uint32_t GeodbCompoundGeometry::addWithConverter(GeodbAtomicGeometry& converter, IORXGeometry& part,
                                                 const std::string& name)
{
    (void)converter.setTargetCollection(com::Ptr<IGeometryCollection>(shape_), geometryType_);  // cannot fail
    return failedAsOne(converter.addPartFromGeometry(part, name));
}

// Orients the rings in the host geometry itself, unlike the multipatch visitor, which orients an
// area made for it. The outer boundary goes in before the inner ones.
uint32_t GeodbCompoundGeometry::writeHostDonut(IORXGeometry& geometry, const std::string& name)
{
    auto* donut = static_cast<IORXDonut*>(geometry.castTo(kORXDonut));
    if (!donut)
        return 1;
    donut->orientRings(kORXOuterClockwise);
    // A boundary that is missing or empty is skipped as a success. The unsigned zero keeps the
    // return types of the lambda equal, which its deduced type requires.
    auto writeBoundary = [&](IORXSimpleArea* area) {
        if (!area || !area->getBoundary())
            return 0u;
        GeodbPathGeometry ring(log_, description_, simplify_, 0);
        return addWithConverter(ring, *area->getBoundary(), name);
    };
    if (writeBoundary(donut->getOuterBoundary()))
        return 1;
    for (unsigned i = 0; i < donut->numInnerBoundaries(); ++i)
        if (writeBoundary(donut->getInnerBoundary(i)))
            return 1;
    return 0;
}

// Writes one part with the converter that fits the shape kind. It serves the members of an
// aggregate as well as a geometry that is itself a single part.
uint32_t GeodbCompoundGeometry::writeHostPart(IORXGeometry& part, const std::string& name)
{
    switch (geometryType_) {
    case esriGeometryMultipoint: {
        GeodbPointGeometry point(log_, description_);
        return addWithConverter(point, part, name);
    }
    case esriGeometryPolyline: {
        GeodbPathGeometry path(log_, description_, simplify_, 0);
        return addWithConverter(path, part, name);
    }
    case esriGeometryPolygon: {
        // A donut has several boundaries and goes ring by ring; the branch below writes one
        // boundary only.
        if (part.isKind(kORXDonut))
            return writeHostDonut(part, name);
        GeodbPathGeometry path(log_, description_, simplify_, 0);
        if (auto* simple = static_cast<IORXSimpleArea*>(part.castTo(kORXSimpleArea))) {
            // The members of an aggregate are oriented here, because buildFromGeometry turns the
            // rings only if the geometry as a whole is an area. An area without a boundary is a
            // failure here, while writeHostDonut skips one.
            simple->orientRings(kORXOuterClockwise);
            return simple->getBoundary() ? addWithConverter(path, *simple->getBoundary(), name) : 1;
        }
        return addWithConverter(path, part, name);
    }
    default: logNumberedMessage(log_, kORXError, kUnexpectedObject); return 1;
    }
}

uint32_t GeodbCompoundGeometry::buildFromGeometry(IORXGeometry& geometry, const std::string& name)
{
    if (geometryType_ == esriGeometryPolygon) {
        if (auto* area = static_cast<IORXArea*>(geometry.castTo(kORXArea)))
            area->orientRings(kORXOuterClockwise);
    }
    // Comes before the aggregate loop, because the visitor walks aggregates itself and finishes
    // the shape as well.
    if (geometryType_ == esriGeometryMultiPatch)
        return buildMultipatch(geometry, name);
    uint32_t status = 0;
    bool aggregate = false;
    // The first kind the geometry can be cast to decides, and the break at the end stops the
    // search. Without it, a geometry that answers to two of these kinds would have its parts
    // written twice.
    for (const int kind : {kORXAggregate, kORXMultiCurve, kORXMultiPoint, kORXMultiArea}) {
        auto* parts = static_cast<IORXAggregate*>(geometry.castTo(kind));
        if (!parts)
            continue;
        aggregate = true;
        IORXPartIterator* iterator = parts->createPartIterator();
        while (status == 0 && iterator) {
            IORXGeometry* part = iterator->next();
            if (!part)
                break;
            // The status is checked in the loop condition instead of returning here, so the
            // iterator is always given back.
            status = writeHostPart(*part, name);
        }
        if (iterator)
            parts->destroyPartIterator(iterator);
        break;
    }
    if (!aggregate) {
        if (geometry.isKind(kORXDonut)) {
            status = writeHostDonut(geometry, name);
        } else if (geometryType_ == esriGeometryMultipoint) {
            // A collection of points has been handled by the loop above, so what is left for a
            // multipoint must be a single point.
            if (!geometry.isKind(kORXPoint)) {
                logNumberedMessage(log_, kORXError, kNotPointsForMultipoint);
                return 1;
            }
            status = writeHostPart(geometry, name);
        } else if (geometry.isKind(kORXCurve) || geometry.isKind(kORXSimpleArea)) {
            // A single curve or area (a search shape) is one part.
            status = writeHostPart(geometry, name);
        } else {
            logNumberedMessage(log_, kORXError, kNotAggregateOrDonut, geometryTypeName(geometryType_));
            return 1;
        }
    }
    if (status)
        return 1;
    finishShape();
    return 0;
}

// Sets Z and M awareness from the table description; without a description both are switched off.
// A shape that lacks one of the interfaces is left as it is in that respect. Runs after the last
// part has been added.
void GeodbCompoundGeometry::finishShape()
{
    if (com::Ptr<IZAware> z = com::Ptr<IZAware>(shape_))
        noteComResult(z->put_ZAware(description_ && description_->hasZ ? VARIANT_TRUE : VARIANT_FALSE), log_);
    if (com::Ptr<IMAware> m = com::Ptr<IMAware>(shape_))
        noteComResult(m->put_MAware(description_ && description_->hasM ? VARIANT_TRUE : VARIANT_FALSE), log_);
}

// Simplifies only a shape that is not reported as simple. The flag starts as false, so a query
// that fails leads to Simplify instead of passing the shape unchecked.
uint32_t GeodbCompoundGeometry::simplifyShape()
{
    VARIANT_BOOL simple = VARIANT_FALSE;
    if (geometryType_ == esriGeometryPolygon) {
        esriNonSimpleReasonEnum reason{};
        noteComResult(com::Ptr<ITopologicalOperator3>(shape_)->get_IsSimpleEx(&reason, &simple), log_);
    } else {
        com::Ptr<ITopologicalOperator2> topology(shape_);
        // Clears the remembered answer first, so that get_IsSimple examines the geometry instead
        // of returning a flag set earlier.
        noteComResult(topology->put_IsKnownSimple(VARIANT_FALSE), log_);
        noteComResult(topology->get_IsSimple(&simple), log_);
    }
    if (simple == VARIANT_FALSE && FAILED(com::Ptr<ITopologicalOperator>(shape_)->Simplify()))
        return logNumberedMessage(log_, kORXError, kShapeNotSimplified);
    return 0;
}

// Hands the shape to the feature buffer if there is one, otherwise to the element. With neither
// set it logs and fails, so one of the setTarget methods must have run before.
uint32_t GeodbCompoundGeometry::storeShape(const std::string& name)
{
    if (targetBuffer_) {
        // Coordinates that are not finite are reported under the name before the buffer sees the
        // shape.
        if (reportNonFiniteShape(log_, shape_, name))
            return 1;
        const HRESULT hr = targetBuffer_->putref_Shape(shape_);
        if (SUCCEEDED(hr))
            return 0;
        // A refusal that is recognised has its own message; others are logged with the result code
        // and the COM error text. The write fails in both cases.
        if (!reportKnownShapeRefusal(log_, hr, name))
            logNumberedMessage(log_, kORXError, kShapeNotStored, int64ToString(hr),
                               getComErrorText(shape_, IGeometry::iid));
        return 1;
    }
    if (targetElement_)
        return storeShapeInElement(log_, targetElement_, shape_);
    if (log_)
        log_->logMessageNum(kUnexpectedObject, kORXError);
    return 1;
}
