/*
 * Reads multi-part shapes by handing every part to a single-part reader and joining the results.
 * setSourceGeometry must come first, as it obtains the session, the part count and the simplicity
 * result that later calls use. From there readGeometry builds one host geometry, while
 * readGeometryIntoFeature fills a feature, either in one call or, when splitting, one piece a call
 * until exhausted_ is set. Polygons are walked from exterior ring to its interior rings,
 * multipatches from part to part. Objects are released by whoever holds them at the moment of
 * failure, so ownership moves at every successful append.
 */
#include "geometry/geodbcompoundgeometry.h"

#include "core/comresult.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"
#include "geometry/geodbtrianglegeometry.h"

#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/geometrytopology.h"
#include "arcobjects/row.h"
#include "orx/iorxfeature.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <memory>
#include <limits>

namespace {

// Stands for a measure that is missing or cannot be read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int32_t typeOf(const com::Ptr<IGeometry>& geometry)
{
    esriGeometryType type = esriGeometryNull;
    if (!geometry)
        throw com::ComError(E_POINTER, nullptr);
    // No log here: a failed query leaves the null type, which matches no kind.
    (void)geometry->get_GeometryType(&type);
    return static_cast<int32_t>(type);
}

// The flag separates an attribute that is absent from one that is present but empty, since both
// give an empty string.
std::string measuresOf(const IORXFeature& feature, bool& present)
{
    ORXObsoleteStringImp value;
    present = feature.getAttribute("geodb_measures", value) != 0;
    return present ? value.str() : std::string();
}

// The vector keeps its now dangling pointers, so a caller has to clear or abandon it after this
// call.
void releaseAll(ORXGeometryTools* tools, const std::vector<IORXGeometry*>& geometries)
{
    for (IORXGeometry* g : geometries)
        tools->releaseGeometry(g);
}

// Rings a query handed over, each released with its holder.
std::vector<com::Ptr<IRing>> adoptRings(const std::vector<IRing*>& rings)
{
    std::vector<com::Ptr<IRing>> held;
    // The second argument makes the holder take over the reference the query already added. Adding
    // another would leave the ring alive after its holder is gone.
    for (IRing* r : rings)
        held.emplace_back(r, false);
    return held;
}

// Appends the coordinates of one feature to another.
void appendCoordinates(const IORXFeature& from, IORXFeature& to)
{
    const uint32_t count = from.numCoords();
    // One block, left unset: the host fills it.
    const auto coordinates = std::make_unique_for_overwrite<double[]>(3 * std::size_t{count});
    // One block holds three runs: with four vertices x takes elements 0 to 3, y 4 to 7 and z 8 to
    // 11.
    double* x = coordinates.get();
    double* y = x + count;
    double* z = y + count;
    from.getAllCoordinates(x, y, z);
    // The target is raised to 3D before the coordinates go in, and it is never lowered: a 2D
    // source adds its vertices without Z.
    if (from.getDimension() == 3)
        to.setDimension(3);
    to.addCoordinates(count, x, y, from.getDimension() == 3 ? z : nullptr);
}

// The host's donut form lists each ring's closed coordinates in turn, so a
// ring whose first vertex recurs inside it would read back as two rings.
// The coordinates are taken in one call rather than two a vertex.
bool ringStartRecurs(const IORXFeature& feature)
{
    const uint32_t count = feature.numCoords();
    if (count < 3)
        return false;
    const auto coordinates = std::make_unique_for_overwrite<double[]>(2 * std::size_t{count});
    const double* x = coordinates.get();
    const double* y = x + count;
    feature.getAllCoordinates(coordinates.get(), coordinates.get() + count, nullptr);
    // Skips the first and the last vertex, because a closed ring repeats its start there by
    // design. In A B A C A the match is found at index 2. The comparison is exact, with no
    // tolerance.
    for (uint32_t i = 1; i + 1 < count; ++i)
        if (x[i] == x[0] && y[i] == y[0])
            return true;
    return false;
}

// Moves the ring's start to the first vertex that does not recur inside
// it; a ring in which every vertex recurs stays as it is.
void rotateRingStart(IORXFeature& feature)
{
    const uint32_t n = feature.numCoords();
    std::vector<double> x(n), y(n), z(n);
    feature.getAllCoordinates(x.data(), y.data(), z.data());
    bool hasMeasures = false;
    const std::string text = measuresOf(feature, hasMeasures);
    std::vector<double> m(n, kNaN);
    if (hasMeasures) {
        std::size_t at = 0;
        // Splits the list at its commas, at most one value a vertex. For "1,2" and three vertices,
        // the position moves from 0 to 2 to 4, which is past the end, so the third measure stays
        // NaN.
        for (uint32_t i = 0; i < n && at <= text.size(); ++i) {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            (void)textToDouble(text.substr(at, comma - at), m[i]);  // an unreadable value stays NaN
            at = comma + 1;
        }
    }
    for (uint32_t s = 1; s + 1 < n; ++s) {
        bool recurs = false;
        for (uint32_t k = s + 1; k + 1 < n && !recurs; ++k)
            recurs = x[k] == x[s] && y[k] == y[s];
        if (recurs)
            continue;
        // Builds the new vertex order with the count unchanged. For n = 5 and s = 2 it is 2, 3, 4,
        // 1, 2: vertex 0 is left out because vertex 4 closes the old ring at the same place, and
        // vertex 2 is repeated to close the new one.
        std::vector<uint32_t> order;
        for (uint32_t k = s; k < n; ++k)
            order.push_back(k);
        for (uint32_t k = 1; k <= s; ++k)
            order.push_back(k);
        std::vector<double> ox, oy, oz;
        std::string measures;
        for (const uint32_t k : order) {
            ox.push_back(x[k]);
            oy.push_back(y[k]);
            oz.push_back(z[k]);
            // Measures follow the same order as the vertices, so the closing vertex carries the
            // measure of the new start.
            if (hasMeasures)
                measures += (measures.empty() ? "" : ",") + doubleToString(m[k]);
        }
        feature.resetCoords();
        feature.addCoordinates(n, ox.data(), oy.data(), feature.getDimension() == 3 ? oz.data() : nullptr);
        if (hasMeasures)
            feature.setAttribute("geodb_measures", measures.c_str());
        return;
    }
}

// Every list that is present leaves a trailing comma, which setJoinedMeasures removes at the end:
// "1,2" and "3" become "1,2,3," and then "1,2,3". A feature without the attribute adds nothing.
void appendMeasures(const IORXFeature& feature, std::string& joined)
{
    bool present = false;
    const std::string text = measuresOf(feature, present);
    if (present)
        joined += text + ",";
}

// Empty text means that no part had measures, and the attribute is then left alone rather than set
// to an empty value.
void setJoinedMeasures(IORXFeature& feature, std::string joined)
{
    if (joined.empty())
        return;
    joined.pop_back();
    feature.setAttribute("geodb_measures", joined.c_str());
}

}  // namespace

// The prohibition wins over the request: with neverSplit set, split_ is 0 whatever was asked for.
GeodbCompoundGeometry::GeodbCompoundGeometry(IORXLogFile* log, uint32_t split, uint32_t neverSplit,
                                             GeodbReaderSettings* settings)
    : log_(log), split_(neverSplit ? 0 : split), neverSplit_(neverSplit), readerSettings_(settings)
{
}

GeodbCompoundGeometry::GeodbCompoundGeometry(IORXLogFile* log, const TableDescription* description,
                                             uint32_t simplify, GeodbWriterSettings* settings)
    : log_(log), description_(description), simplify_(simplify), writerSettings_(settings)
{
}

GeodbCompoundGeometry::~GeodbCompoundGeometry() = default;

// Prepares everything the read methods rely on and fails without a session, since scratch features
// and lists come from it. Split reading continues from nextPart_ and segmentIndex_, which this
// call leaves as they are.
uint32_t GeodbCompoundGeometry::setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType)
{
    shape_ = shape;
    geometryType_ = geometryType;
    if (split_) {
        VARIANT_BOOL nonLinear = VARIANT_FALSE;
        if (com::Ptr<ISegmentCollection> segments = com::Ptr<ISegmentCollection>(shape_))
            noteComResult(segments->HasNonLinearSegments(&nonLinear), log_);
        nonLinear_ = nonLinear;
    }
    // A shape that is no geometry collection, or whose count cannot be queried, ends with zero
    // parts.
    partCount_ = 0;
    if (com::Ptr<IGeometryCollection> parts = com::Ptr<IGeometryCollection>(shape_))
        noteComResult(parts->get_GeometryCount(&partCount_), log_);
    if (getUtilityService(log_, session_) || !session_)
        return 1;
    // Computed once for the whole shape, so all pieces of a split shape report the same answer.
    if (readerSettings_ && readerSettings_->checkSimpleGeometry)
        simple_ = computeSimple();
    return 0;
}

// Asks the most specific topology interface available for the shape's type. A missing interface or
// a failed query leaves the answer at not simple.
bool GeodbCompoundGeometry::computeSimple() const
{
    VARIANT_BOOL simple = VARIANT_FALSE;
    if (geometryType_ == esriGeometryPolygon) {
        esriNonSimpleReasonEnum reason{};
        if (com::Ptr<ITopologicalOperator3> topology = com::Ptr<ITopologicalOperator3>(shape_))
            noteComResult(topology->get_IsSimpleEx(&reason, &simple), log_);
    } else if (com::Ptr<ITopologicalOperator2> topology = com::Ptr<ITopologicalOperator2>(shape_)) {
        // Clearing the known-simple flag has to come before the query, otherwise the engine may
        // answer from the flag without testing the shape.
        noteComResult(topology->put_IsKnownSimple(VARIANT_FALSE), log_);
        noteComResult(topology->get_IsSimple(&simple), log_);
    } else if (com::Ptr<ITopologicalOperator> plain = com::Ptr<ITopologicalOperator>(shape_)) {
        noteComResult(plain->get_IsSimple(&simple), log_);
    }
    return simple != VARIANT_FALSE;
}

// Keeps the no-split rule and the settings the same for all path readers. The geometry reads pass
// 0 and 0, whole features 0 and 1, split pieces 1 and 1.
std::unique_ptr<GeodbAtomicGeometry> GeodbCompoundGeometry::pathReader(uint32_t split, uint32_t compoundPart)
{
    return std::make_unique<GeodbPathGeometry>(log_, split, compoundPart, neverSplit_, readerSettings_);
}

IORXFeature* GeodbCompoundGeometry::newScratch()
{
    return session_ ? session_->createFeature() : nullptr;
}

// Takes the pointer by reference and clears it, so a second call, or a call after a failed
// newScratch, does nothing.
void GeodbCompoundGeometry::destroyScratch(IORXFeature*& feature)
{
    if (feature && session_)
        session_->destroyFeature(feature);
    feature = nullptr;
}

// With features set the list's members are destroyed as well; otherwise it is only emptied and
// they live on with their owner. The session is used untested because a list can only have come
// from it.
void GeodbCompoundGeometry::destroyList(IORXFeatureVector*& list, bool features)
{
    if (!list)
        return;
    if (features)
        list->clearAndDestroy();
    else
        list->clear();
    session_->destroyFeatureVector(list);
    list = nullptr;
}

// On failure out may already hold a geometry, which is why the callers release it before they give
// up.
uint32_t GeodbCompoundGeometry::readPart(GeodbAtomicGeometry& reader, com::Ptr<IGeometry> part, int32_t type,
                                         IORXGeometry*& out, GeodbNameValueList& pairs)
{
    if (reader.setSourceGeometry(part, type))
        return 1;
    return reader.readGeometry(out, pairs);
}

// --- Reading as one host geometry --------------------------------------------

uint32_t GeodbCompoundGeometry::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    // Whatever the caller passed in is given up first, so geometry must be null or something this
    // converter may release.
    tools->releaseGeometry(geometry);
    geometry = nullptr;
    uint32_t status = 0;
    switch (geometryType_) {
    case esriGeometryMultipoint: status = readMultipoint(geometry); break;
    case esriGeometryPolyline: status = readPolyline(geometry, pairs); break;
    case esriGeometryPolygon: status = readPolygon(geometry, pairs); break;
    case esriGeometryMultiPatch:
        // A multipatch counts as exhausted even when its reading fails; the other kinds are marked
        // only after success.
        status = readMultipatch(geometry, pairs);
        exhausted_ = 1;
        break;
    default: return 0;
    }
    if (status)
        return 1;
    exhausted_ = 1;
    if (readerSettings_ && readerSettings_->checkSimpleGeometry) {
        // A name and its value are two consecutive entries, so both must be added together.
        pairs.emplace_back("geodb_feature_is_simple");
        pairs.emplace_back(simple_ ? "yes" : "no");
    }
    return 0;
}

// Delays the choice of result until the count is known. The first vertex becomes the geometry
// itself, and the second one creates a multipoint that takes over the first. One vertex therefore
// reads as a point, three as a multipoint of three, and none leaves geometry null with status 0.
uint32_t GeodbCompoundGeometry::readMultipoint(IORXGeometry*& geometry)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    com::Ptr<IPointCollection> points(shape_);
    com::Ptr<IEnumVertex> vertices;
    noteComResult(points->get_EnumVertices(&vertices), log_);
    IORXMultiPoint* multipoint = nullptr;
    for (;;) {
        com::Ptr<IPoint> vertex;
        LONG part = 0, index = 0;
        // Anything other than S_OK ends the walk, so an enumeration error looks the same as the
        // end of the vertices.
        if (vertices->Next(&vertex, &part, &index) != S_OK || !vertex)
            break;
        GeodbPointGeometry reader(log_, readerSettings_);
        IORXGeometry* point = nullptr;
        if (reader.setSourceGeometry(com::Ptr<IGeometry>(vertex), esriGeometryPoint) ||
            reader.readPoint(point)) {
            // Releases either the lone first point or the multipoint with all points appended so
            // far, depending on how far the loop has come.
            tools->releaseGeometry(geometry);
            geometry = nullptr;
            return 1;
        }
        if (!geometry) {
            geometry = point;
            continue;
        }
        if (!multipoint) {
            multipoint = tools->createMultiPoint();
            if (!multipoint || multipoint->appendPart(geometry) != 0) {
                tools->releaseGeometry(multipoint);
                tools->releaseGeometry(point);
                return 1;
            }
            // From here on the first point belongs to the multipoint, and geometry must refer to
            // the multipoint so that a single release covers both.
            geometry = multipoint;
        }
        if (multipoint->appendPart(point) != 0) {
            tools->releaseGeometry(point);
            return 1;
        }
    }
    return 0;
}

uint32_t GeodbCompoundGeometry::readPolyline(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    com::Ptr<IGeometryCollection> parts(shape_);
    if (!parts)
        return 1;
    // A polyline without parts is a valid empty shape: it gives a null geometry object and a
    // warning that names the table, not a failure.
    if (partCount_ < 1) {
        geometry = tools->createNullGeometry();
        logNumberedMessage(log_, kORXWarning, kPolylineWithoutParts,
                           readerSettings_ ? readerSettings_->currentTableName.str() : std::string());
        return 0;
    }
    std::vector<IORXGeometry*> curves;
    if (readPartsOfKind(kORXCurve, curves, pairs))
        return 1;
    return combineParts(curves, false, geometry);
}

// Serves polygons that report no exterior ring. Each ring becomes an area of its own, without any
// relation between shells and holes.
uint32_t GeodbCompoundGeometry::readRingsAsAreas(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    std::vector<IORXGeometry*> areas;
    if (readPartsOfKind(kORXArea, areas, pairs))
        return 1;
    return combineParts(areas, true, geometry);
}

// Reads every part of the shape and keeps those of the kind; the others are
// released.  A part that fails to read fails the shape.
uint32_t GeodbCompoundGeometry::readPartsOfKind(int kind, std::vector<IORXGeometry*>& kept,
                                                GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    com::Ptr<IGeometryCollection> parts(shape_);
    for (LONG i = 0; i < partCount_; ++i) {
        com::Ptr<IGeometry> part;
        noteComResult(parts->get_Geometry(i, &part), log_);
        IORXGeometry* read = nullptr;
        // A new reader is made for each part, so no exhausted state carries over. It is told the
        // type of the whole shape, not that of the part.
        if (readPart(*pathReader(0, 0), part, geometryType_, read, pairs)) {
            tools->releaseGeometry(read);
            releaseAll(tools, kept);
            kept.clear();
            return 1;
        }
        // Kept geometries are owned by the vector's user from here on, until combineParts passes
        // them on or releases them.
        if (read && read->isKind(kind))
            kept.push_back(read);
        else
            tools->releaseGeometry(read);
    }
    return 0;
}

// No part reads as a null geometry, one as itself, more as a multi-curve or
// multi-area of them.  When that cannot be made the parts are released and
// the shape fails, rather than answering no geometry as a success.
uint32_t GeodbCompoundGeometry::combineParts(const std::vector<IORXGeometry*>& parts, bool areas,
                                             IORXGeometry*& geometry)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (parts.empty()) {
        geometry = tools->createNullGeometry();
        return 0;
    }
    // Ownership of the single part goes straight to the result, with no aggregate around it.
    if (parts.size() == 1) {
        geometry = parts[0];
        return 0;
    }
    IORXAggregate* multi = areas ? static_cast<IORXAggregate*>(tools->createMultiArea())
                                 : static_cast<IORXAggregate*>(tools->createMultiCurve());
    if (!multi) {
        releaseAll(tools, parts);
        return 1;
    }
    // A part the aggregate refuses is released and the others go on, so the result can hold fewer
    // parts than were read.
    for (IORXGeometry* part : parts)
        if (multi->appendPart(part) != 0)
            tools->releaseGeometry(part);
    geometry = multi;
    return 0;
}

uint32_t GeodbCompoundGeometry::readPolygon(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    com::Ptr<IPolygon2> polygon(shape_);
    if (!polygon)
        return 1;
    // Starts at zero, so a failed count query takes the same path as a polygon without exterior
    // rings.
    LONG exteriorCount = 0;
    noteComResult(polygon->get_ExteriorRingCount(&exteriorCount), log_);
    if (exteriorCount == 0)
        return readRingsAsAreas(geometry, pairs);
    // The query fills an array supplied by the caller, so it must have exactly the reported count
    // before the call.
    std::vector<IRing*> rings(exteriorCount, nullptr);
    const std::string dataset = readerSettings_ ? readerSettings_->currentTableName.str() : std::string();
    // Unreadable rings give a null geometry and a warning but still count as success, so one such
    // shape does not stop the reading.
    if (FAILED(polygon->QueryExteriorRingsEx(exteriorCount, rings.data()))) {
        geometry = tools->createNullGeometry();
        logNumberedMessage(log_, kORXWarning, kExteriorRingsUnread, dataset);
        return 0;
    }
    std::vector<IORXGeometry*> areas;
    for (const auto& ring : adoptRings(rings)) {
        IORXGeometry* area = nullptr;
        if (!ring)
            continue;
        if (readExteriorRing(ring, area, pairs)) {
            releaseAll(tools, areas);
            return 1;
        }
        if (area)
            areas.push_back(area);
    }
    return combineParts(areas, true, geometry);
}

// Reads one exterior ring and its holes as an area or a donut. A ring that does not read as a
// simple area leaves result untouched and answers 0; the caller then skips it together with its
// holes.
uint32_t GeodbCompoundGeometry::readExteriorRing(com::Ptr<IRing> ring, IORXGeometry*& result,
                                                 GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    const std::string dataset = readerSettings_ ? readerSettings_->currentTableName.str() : std::string();
    IORXGeometry* area = nullptr;
    if (readPart(*pathReader(0, 0), com::Ptr<IGeometry>(ring), esriGeometryPolygon, area, pairs)) {
        tools->releaseGeometry(area);
        return 1;
    }
    if (!area || !area->isKind(kORXSimpleArea)) {
        tools->releaseGeometry(area);
        return 0;
    }
    com::Ptr<IPolygon2> polygon(shape_);
    LONG holes = 0;
    // The count is asked for a second time if the first query fails, and the warning follows only
    // a second failure. Unless a query stored a count, holes is then still zero and the ring is
    // read as a plain area.
    if (FAILED(polygon->get_InteriorRingCount(ring, &holes)) &&
        FAILED(polygon->get_InteriorRingCount(ring, &holes)))
        logNumberedMessage(log_, kORXWarning, kInteriorRingsUnread, dataset);
    if (holes < 1) {
        result = area;
        return 0;
    }
    // The donut takes over the area. If none was made the area still belongs here and must be
    // released; afterwards releasing the donut is enough.
    IORXDonut* donut = tools->createDonutFromArea(static_cast<IORXArea*>(area->castTo(kORXArea)));
    if (!donut) {
        tools->releaseGeometry(area);
        return 1;
    }
    std::vector<IRing*> inner(holes, nullptr);
    // Here the exterior boundary is worth keeping: the donut is returned without holes after a
    // warning.
    if (FAILED(polygon->QueryInteriorRingsEx(ring, holes, inner.data()))) {
        logNumberedMessage(log_, kORXWarning, kInteriorRingsUnread, dataset);
        result = donut;
        return 0;
    }
    for (const auto& hole : adoptRings(inner)) {
        IORXGeometry* holeArea = nullptr;
        if (!hole)
            continue;
        if (readPart(*pathReader(0, 0), com::Ptr<IGeometry>(hole), geometryType_, holeArea, pairs)) {
            tools->releaseGeometry(holeArea);
            tools->releaseGeometry(donut);
            return 1;
        }
        // Two outcomes differ on purpose in weight: a hole that fails to read fails the ring
        // above, while one that is no simple area, or is refused by the donut, is just dropped.
        if (!holeArea || !holeArea->isKind(kORXSimpleArea) ||
            donut->addInnerBoundary(static_cast<IORXArea*>(holeArea->castTo(kORXArea))) != 0)
            tools->releaseGeometry(holeArea);
    }
    result = donut;
    return 0;
}

// Collects all parts in one multi-surface and gives it up as a whole as soon as one part fails or
// has an unknown type.
uint32_t GeodbCompoundGeometry::readMultipatch(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXMultiSurface* surfaces = tools->createMultiSurface();
    if (!surfaces)
        return 1;
    com::Ptr<IGeometryCollection> parts(shape_);
    uint32_t status = 0;
    for (LONG i = 0; i < partCount_ && status == 0; ++i) {
        com::Ptr<IGeometry> part;
        noteComResult(parts->get_Geometry(i, &part), log_);
        const int32_t type = typeOf(part);
        // The index goes in by reference and comes back at the last ring of the group. With outer,
        // inner, inner, fan, the call at 0 returns with i at 2, and the loop continues with the
        // fan at 3.
        if (type == esriGeometryRing)
            status = readMultipatchRingGroup(i, *surfaces, pairs);
        else if (type == esriGeometryTriangles || type == esriGeometryTriangleStrip ||
                 type == esriGeometryTriangleFan)
            status = readTriangleParts(part, type, *surfaces, pairs);
        else
            status = 1;
    }
    if (status) {
        tools->releaseGeometry(surfaces);
        return 1;
    }
    geometry = surfaces;
    return 0;
}

uint32_t GeodbCompoundGeometry::readTriangleParts(com::Ptr<IGeometry> part, int32_t type,
                                                  IORXGeometry& surfaces, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    auto& multi = *static_cast<IORXMultiSurface*>(surfaces.castTo(kORXMultiSurface));
    // Takes ownership in either case: the surface ends up in the multi-surface or is released, so
    // callers must not touch it afterwards.
    auto append = [&](IORXGeometry* surface) {
        if (!surface || !surface->isKind(kORXMultiSurfacePart) || multi.appendPart(surface) != 0) {
            tools->releaseGeometry(surface);
            return 1u;
        }
        return 0u;
    };
    if (type != esriGeometryTriangles) {
        std::unique_ptr<GeodbAtomicGeometry> reader;
        if (type == esriGeometryTriangleStrip)
            reader = std::make_unique<GeodbTriangleStripGeometry>(log_, readerSettings_);
        else
            reader = std::make_unique<GeodbTriangleFanGeometry>(log_, readerSettings_);
        IORXGeometry* surface = nullptr;
        if (readPart(*reader, part, type, surface, pairs)) {
            tools->releaseGeometry(surface);
            return 1;
        }
        return append(surface);
    }
    // A plain triangle part stores its corners three at a time. Seven points give 7 / 3 = 2 whole
    // triangles, and the remainder of 1 logs an error and fails the part.
    LONG count = 0;
    noteComResult(com::Ptr<IPointCollection>(part)->get_PointCount(&count), log_);
    uint32_t status = 0;
    if (count % 3 != 0) {
        logNumberedMessage(log_, kORXError, kTrianglesNotWhole);
        status = 1;  // the whole triangles are still read
    }
    for (LONG j = 0; j < count / 3; ++j) {
        // All readers get the same part and differ in the triangle number j. A bad triangle sets
        // the status, but the loop goes on to the rest.
        GeodbTriangleFanGeometry reader(log_, readerSettings_, static_cast<uint32_t>(j));
        IORXGeometry* surface = nullptr;
        if (readPart(reader, part, type, surface, pairs) || append(surface))
            status = 1;
    }
    return status;
}

// Reads the ring as a curve and turns it into an area. Status 0 with a null area means the ring
// gave nothing usable, which callers treat differently from a failed read.
uint32_t GeodbCompoundGeometry::readMultipatchRing(LONG index, IORXArea*& area, GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    area = nullptr;
    com::Ptr<IGeometry> ring;
    noteComResult(com::Ptr<IGeometryCollection>(shape_)->get_Geometry(index, &ring), log_);
    auto reader = pathReader(0, 0);
    if (reader->setSourceGeometry(ring, esriGeometryRing))
        return 1;
    IORXGeometry* curve = nullptr;
    if (reader->readGeometry(curve, pairs)) {
        tools->releaseGeometry(curve);
        return 1;
    }
    if (curve && curve->isKind(kORXCurve))
        area = tools->createAreaFromGeometry(curve);
    // When an area was made the curve went into it; without one the curve is still owned here.
    if (!area)
        tools->releaseGeometry(curve);
    return 0;
}

// Reads the ring at index and the rings that belong with it into one face, advancing index to the
// last ring used. Ring roles come from the multipatch, not from the rings themselves, so order
// within the shape matters.
uint32_t GeodbCompoundGeometry::readMultipatchRingGroup(LONG& index, IORXGeometry& surfaces,
                                                        GeodbNameValueList& pairs)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    auto& multi = *static_cast<IORXMultiSurface*>(surfaces.castTo(kORXMultiSurface));
    com::Ptr<IMultiPatch> multipatch(shape_);
    // A part that is no ring answers the undefined type, which matches no follower and so ends a
    // group at a triangle part.
    auto ringType = [&](LONG at) {
        com::Ptr<IGeometry> ring;
        noteComResult(com::Ptr<IGeometryCollection>(shape_)->get_Geometry(at, &ring), log_);
        VARIANT_BOOL beginning = VARIANT_FALSE;
        esriMultiPatchRingType type = esriMultiPatchUndefinedRing;
        if (typeOf(ring) == esriGeometryRing)
            noteComResult(multipatch->GetRingType(com::Ptr<IRing>(ring), &beginning, &type), log_);
        return static_cast<int32_t>(type);
    };
    const int32_t type = ringType(index);
    std::vector<IORXArea*> areas;
    auto releaseAreas = [&] {
        for (IORXArea* a : areas)
            tools->releaseGeometry(a);
    };
    // A refused face is released without failing the group, unlike a refused triangle surface.
    auto appendFace = [&](IORXFace* face) {
        if (!face || multi.appendPart(face) != 0)
            tools->releaseGeometry(face);
    };
    if (type == esriMultiPatchOuterRing || type == esriMultiPatchFirstRing) {
        // An outer ring gathers inner rings and, through the test in the loop, plain rings too. A
        // first ring gathers plain rings only.
        const int32_t follower =
            type == esriMultiPatchOuterRing ? esriMultiPatchInnerRing : esriMultiPatchRing;
        IORXArea* area = nullptr;
        if (readMultipatchRing(index, area, pairs))
            return 1;
        // The group ends at once when its first ring gives no area. The plain rings after it then
        // arrive here one by one, match no branch below and add nothing.
        if (!area && type == esriMultiPatchFirstRing)
            return 0;
        if (area)
            areas.push_back(area);
        while (index + 1 < partCount_) {
            // Looks at the next ring before moving on, so a ring that starts another group stays
            // for the caller's loop.
            const int32_t next = ringType(index + 1);
            if (next != follower && !(type == esriMultiPatchOuterRing && next == esriMultiPatchRing))
                break;
            ++index;
            if (readMultipatchRing(index, area, pairs)) {
                releaseAreas();
                return 1;
            }
            if (area)
                areas.push_back(area);
        }
        if (areas.empty())
            return 0;
        // The first usable area leads the array and the followers come after it. A face that was
        // not made leaves all areas with this method, hence the release.
        IORXFace* face = tools->createFaceFromAreas(static_cast<unsigned>(areas.size()), areas.data(), 1);
        if (!face) {
            releaseAreas();
            return 1;
        }
        appendFace(face);
        return 0;
    }
    // An inner ring gets here only when no group before it claimed it, and it then forms a face of
    // its own.
    if (type == esriMultiPatchInnerRing) {
        IORXArea* area = nullptr;
        if (readMultipatchRing(index, area, pairs))
            return 1;
        if (area) {
            IORXFace* face = tools->createFace(area, 1);
            if (!face)
                tools->releaseGeometry(area);
            appendFace(face);
        }
    }
    return 0;
}

// --- Reading into a feature ----------------------------------------------------

uint32_t GeodbCompoundGeometry::readGeometryIntoFeature(IORXFeature& feature)
{
    // Whole shapes are marked exhausted and given their geodb_type as soon as they succeed. Split
    // pieces leave both to their own path, since one call delivers only one piece.
    uint32_t status = 0;
    switch (geometryType_) {
    case esriGeometryMultipoint:
        status = readPartsIntoFeature(kORXFeaturePoint, feature, false);
        if (!status) {
            feature.setAttribute("geodb_type", "geodb_multipoint");
            exhausted_ = 1;
        }
        break;
    case esriGeometryPolyline:
    case esriGeometryPolygon:
        if (split_) {
            status = readSplitPiece(feature);
        } else if (geometryType_ == esriGeometryPolyline) {
            status = readPartsIntoFeature(kORXFeatureLine, feature, false);
            if (!status) {
                feature.setAttribute("geodb_type", "geodb_polyline");
                exhausted_ = 1;
            }
        } else {
            status = readPolygonIntoFeature(feature);
        }
        break;
    case esriGeometryMultiPatch: status = readMultipatchIntoFeature(feature); break;
    default: break;
    }
    if (status)
        return 1;
    if (readerSettings_ && readerSettings_->checkSimpleGeometry)
        feature.setAttribute("geodb_feature_is_simple", simple_ ? "yes" : "no");
    return 0;
}

// Delivers one piece a call and keeps partReader_ alive between calls, so a part with several
// pieces continues where the last call stopped.
uint32_t GeodbCompoundGeometry::readSplitPiece(IORXFeature& feature)
{
    if (!partReader_ || partReader_->isExhausted()) {
        partReader_.reset();
        currentPart_ = nullptr;
        // nextPart_ moves on as the part is fetched, so it already names the following part when
        // the end is tested below.
        noteComResult(com::Ptr<IGeometryCollection>(shape_)->get_Geometry(nextPart_++, &currentPart_), log_);
        partReader_ = pathReader(1, 1);
        if (partReader_->setSourceGeometry(currentPart_, geometryType_))
            return 1;
    }
    setOriginalGeometry(feature);
    if (!exhausted_) {
        if (partReader_->readGeometryIntoFeature(feature))
            return 1;
        // The number runs on across parts: if the first part gives three pieces, the first piece
        // of the second part is the fourth in the same sequence.
        feature.setAttributeUInt32("geodb_segment_index", segmentIndex_++);
    }
    // Both conditions are needed. The last part may have been fetched long before its final piece
    // is read.
    if (nextPart_ >= partCount_ && partReader_->isExhausted()) {
        exhausted_ = 1;
        partReader_.reset();
    }
    return 0;
}

// Describes what the piece was cut from. A polyline gives "line" and an exterior ring without
// holes gives "polygon"; an exterior ring with holes, an interior ring or a part that is no ring
// gives "donut".
void GeodbCompoundGeometry::setOriginalGeometry(IORXFeature& feature)
{
    const char* original = "line";
    if (geometryType_ == esriGeometryPolygon) {
        original = "donut";
        com::Ptr<IRing> ring(currentPart_);
        VARIANT_BOOL exterior = VARIANT_FALSE;
        if (ring)
            noteComResult(ring->get_IsExterior(&exterior), log_);
        if (exterior != VARIANT_FALSE) {
            LONG holes = 0;
            noteComResult(com::Ptr<IPolygon>(shape_)->get_InteriorRingCount(ring, &holes), log_);
            original = holes < 1 ? "polygon" : "donut";
        }
    }
    feature.setAttribute("geodb_original_geometry", original);
}

// Reads each part into its own scratch feature and lets the host build the target from the list.
// The kind selects the reader, and a kind that has none fails on the first part.
uint32_t GeodbCompoundGeometry::readPartsIntoFeature(uint32_t kind, IORXFeature& feature, bool donuts)
{
    com::Ptr<IGeometryCollection> parts(shape_);
    IORXFeatureVector* list = session_ ? session_->createFeatureVector() : nullptr;
    if (!parts || !list)
        return 1;
    std::string measures;
    for (LONG i = 0; i < partCount_; ++i) {
        com::Ptr<IGeometry> part;
        noteComResult(parts->get_Geometry(i, &part), log_);
        IORXFeature* scratch = newScratch();
        if (!scratch) {
            destroyList(list, true);
            return 1;
        }
        scratch->setGeometryType(kind);
        std::unique_ptr<GeodbAtomicGeometry> reader;
        if (kind == kORXFeaturePoint)
            reader = std::make_unique<GeodbPointGeometry>(log_, readerSettings_);
        else if (kind == kORXFeatureLine || kind == kORXFeatureArea)
            reader = pathReader(0, 1);
        if (!reader || reader->setSourceGeometry(part, typeOf(part)) ||
            reader->readGeometryIntoFeature(*scratch)) {
            destroyScratch(scratch);
            destroyList(list, true);
            return 1;
        }
        // Measures are gathered while the scratch feature is still at hand, because they are
        // joined as text here and not by the host's build call.
        appendMeasures(*scratch, measures);
        // The list now owns the scratch feature, so later failures destroy the list with its
        // members and not the feature separately.
        list->append(scratch);
    }
    // With donuts set the host is left to work out which rings lie inside others, as needed when
    // the polygon names no exterior rings.
    const int32_t built =
        donuts ? feature.buildDonutsFromFeatures(*list, 0) : feature.buildAggregateFromFeatures(*list);
    if (built != 0) {
        destroyList(list, true);
        return 1;
    }
    setJoinedMeasures(feature, measures);
    destroyList(list, true);
    return 0;
}

uint32_t GeodbCompoundGeometry::readPolygonIntoFeature(IORXFeature& feature)
{
    com::Ptr<IPolygon2> polygon(shape_);
    if (!polygon) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    // A failed query also leaves zero, and the rings are then read without relying on their roles.
    LONG exteriorCount = 0;
    noteComResult(polygon->get_ExteriorRingCount(&exteriorCount), log_);
    uint32_t status = 0;
    if (exteriorCount == 0) {
        status = readPartsIntoFeature(kORXFeatureArea, feature, true);
        if (!status)
            feature.setAttribute("geodb_type", "geodb_polygon");
    } else {
        status = readExteriorRingsIntoFeature(feature);
    }
    if (!status)
        exhausted_ = 1;
    return status;
}

uint32_t GeodbCompoundGeometry::readExteriorRingsIntoFeature(IORXFeature& feature)
{
    com::Ptr<IPolygon2> polygon(shape_);
    LONG exteriorCount = 0;
    noteComResult(polygon->get_ExteriorRingCount(&exteriorCount), log_);
    std::vector<IRing*> rings(exteriorCount, nullptr);
    const std::string featureType = feature.getFeatureType() ? feature.getFeatureType() : "";
    // Leaves the feature without coordinates from this shape, marks it as undefined and answers
    // success after the warning.
    if (FAILED(polygon->QueryExteriorRingsEx(exteriorCount, rings.data()))) {
        feature.setAttribute("geodb_type", "geodb_undefined");
        logNumberedMessage(log_, kORXWarning, kExteriorRingsUnread, featureType);
        return 0;
    }
    std::vector<com::Ptr<IRing>> held;
    for (IRing* r : rings)
        held.emplace_back(r, false);
    // The single-ring case avoids a scratch feature and a copy, but only if the target holds
    // nothing that could mix with the ring.
    if (held.size() == 1 && held[0] && readsStraightInto(feature))
        return readOnlyExteriorRingIntoFeature(held[0], feature);
    IORXFeatureVector* list = session_ ? session_->createFeatureVector() : nullptr;
    if (!list)
        return 1;
    std::string measures;
    for (const auto& ring : held) {
        IORXFeature* scratch = newScratch();
        // A null ring fails the feature here, whereas readPolygon passes over it.
        if (!scratch || !ring || readExteriorRingIntoFeature(ring, *scratch)) {
            destroyScratch(scratch);
            destroyList(list, true);
            return 1;
        }
        appendMeasures(*scratch, measures);
        list->append(scratch);
    }
    // A single scratch feature is copied rather than aggregated, which keeps its own type, area or
    // donut. Taking it off the list means it must be destroyed separately.
    if (list->count() == 1) {
        IORXFeature* only = list->removeNext();
        // The target may hold old coordinates, and appendCoordinates only adds, so they have to be
        // cleared first.
        feature.resetCoords();
        appendCoordinates(*only, feature);
        feature.setGeometryType(only->getGeometryType());
        destroyScratch(only);
    } else if (feature.buildAggregateFromFeatures(*list) != 0) {
        destroyList(list, true);
        return 1;
    }
    destroyList(list, true);
    feature.setAttribute("geodb_type", "geodb_polygon");
    setJoinedMeasures(feature, measures);
    return 0;
}

// A polygon of one exterior ring reads straight into a feature that holds
// nothing the ring's reading could meet: no coordinates, no geometry, no
// measures and no Z of its own.  It then ends as it would through a scratch
// feature whose coordinates and measures were copied over.
bool GeodbCompoundGeometry::readsStraightInto(IORXFeature& feature)
{
    bool measures = false;
    (void)measuresOf(feature, measures);
    return feature.numCoords() == 0 && feature.getDimension() != 3 && !feature.getGeometry() && !measures;
}

uint32_t GeodbCompoundGeometry::readOnlyExteriorRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature)
{
    // The geometry type and the keyword are saved because the reading overwrites them.
    // Coordinates, Z and measures need no copy: readsStraightInto has established that the feature
    // has none, so clearing them restores the earlier state.
    const uint32_t type = feature.getGeometryType();
    ORXObsoleteStringImp keyword;
    const bool typed = feature.getAttribute("geodb_type", keyword) != 0;
    if (readExteriorRingIntoFeature(ring, feature)) {
        // A failed read leaves the feature as it found it.
        feature.resetCoords();
        feature.setDimension(2);
        feature.setGeometryType(type);
        feature.removeAttribute("geodb_measures");
        if (typed)
            feature.setAttribute("geodb_type", keyword.str().c_str());
        else
            feature.removeAttribute("geodb_type");
        return 1;
    }
    feature.setAttribute("geodb_type", "geodb_polygon");
    return 0;
}

// The fixed arguments mark the ring as part of a compound and ask for no splitting, for exterior
// and interior rings alike.
uint32_t GeodbCompoundGeometry::readRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature)
{
    auto reader = pathReader(0, 1);
    if (reader->setSourceGeometry(com::Ptr<IGeometry>(ring), esriGeometryRing))
        return 1;
    return reader->readGeometryIntoFeature(feature);
}

// Puts the exterior ring into the feature and appends each hole's coordinates behind it, which is
// the order the host's donut form needs. Failure can leave the feature partly filled, so callers
// discard or reset it.
uint32_t GeodbCompoundGeometry::readExteriorRingIntoFeature(com::Ptr<IRing> ring, IORXFeature& feature)
{
    if (readRingIntoFeature(ring, feature))
        return 1;
    // The ring read as nothing, so its holes are not looked at either, and the call succeeds with
    // an empty feature.
    if (feature.getGeometryType() == kORXFeatureNone)
        return 0;
    // Must happen before any hole is appended, because the rotation treats all coordinates in the
    // feature as one ring.
    if (ringStartRecurs(feature))
        rotateRingStart(feature);
    com::Ptr<IPolygon2> polygon(shape_);
    LONG holes = 0;
    noteComResult(polygon->get_InteriorRingCount(ring, &holes), log_);
    // A negative count is taken as none, since it would otherwise become a huge array size.
    std::vector<IRing*> inner(std::max<LONG>(holes, 0), nullptr);
    // Fails the ring whatever the logging call answers. The geometry path is more lenient and
    // keeps the ring without its holes.
    if (holes > 0 && FAILED(polygon->QueryInteriorRingsEx(ring, holes, inner.data())))
        return logNumberedMessage(log_, kORXError, kInteriorRingsUnread,
                                  feature.getFeatureType() ? feature.getFeatureType() : "")
                   ? 1
                   : 1;
    std::vector<com::Ptr<IRing>> held;
    for (IRing* r : inner)
        held.emplace_back(r, false);
    IORXFeature* scratch = held.empty() ? nullptr : newScratch();
    if (!held.empty() && !scratch)
        return 1;
    std::string interiorMeasures;
    for (const auto& hole : held) {
        // One scratch feature serves all holes, so the previous hole's coordinates and measures
        // must be cleared first.
        scratch->reset();
        if (!hole || readRingIntoFeature(hole, *scratch)) {
            destroyScratch(scratch);
            return 1;
        }
        // A hole that reads as nothing adds neither coordinates nor a comma, which keeps the two
        // in step.
        if (scratch->getGeometryType() == kORXFeatureNone)
            continue;
        if (ringStartRecurs(*scratch))
            rotateRingStart(*scratch);
        appendCoordinates(*scratch, feature);
        bool present = false;
        interiorMeasures += measuresOf(*scratch, present) + ",";
    }
    destroyScratch(scratch);
    // Decided by the holes the polygon listed, so the feature is a donut even if one of them read
    // as nothing.
    feature.setGeometryType(held.empty() ? kORXFeatureArea : kORXFeatureDonut);
    // Holes without measures leave only commas, and the attribute then stays as the exterior ring
    // set it. Otherwise "1,2,1" for the ring and "5,6,5" for a hole join to "1,2,1,5,6,5", once
    // the last comma is removed.
    if (interiorMeasures.find_first_not_of(',') != std::string::npos) {
        interiorMeasures.pop_back();
        bool present = false;
        const std::string own = measuresOf(feature, present);
        feature.setAttribute("geodb_measures", (own + "," + interiorMeasures).c_str());
    }
    feature.setAttribute("geodb_type", "geodb_polygon");
    return 0;
}

// Attaches the surfaces as a host geometry instead of coordinates. Name and value pairs found on
// the way are dropped, and the shape counts as exhausted even on failure, so it is not read again.
uint32_t GeodbCompoundGeometry::readMultipatchIntoFeature(IORXFeature& feature)
{
    GeodbNameValueList discarded;
    IORXGeometry* surfaces = nullptr;
    const uint32_t status = readMultipatch(surfaces, discarded);
    exhausted_ = 1;
    if (status)
        return 1;
    // The feature receives the geometry here, and this method does not release it afterwards.
    feature.setGeometry(surfaces);
    feature.setAttribute("geodb_type", "geodb_multipatch");
    return 0;
}
