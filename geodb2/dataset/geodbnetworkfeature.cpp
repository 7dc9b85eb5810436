/*
 * Reads and writes rows of geometric-network classes by wrapping the spatial feature's steps with
 * network ones. On reading, setRowAndTable first holds the row through its network interfaces, and
 * readAttributes later asks those interfaces for ids and counts. On writing, a junction's role
 * goes into the row first, then the row is stored, then it is connected. With complex edges split,
 * the edge's element ids are listed as the row is set, and finishRead steps from one element to
 * the next until the list ends. currentElement_ and geometryType_ carry the piece being read
 * between these steps.
 */
#include "dataset/geodbnetworkfeature.h"

#include "core/geodbformattypes.h"
#include "core/status.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbtypekeywords.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"
#include "geometry/geodbcompoundgeometry.h"
#include "geometry/geodbpathgeometry.h"

#include "arcobjects/geometryenums.h"
#include "arcobjects/network.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxsession.h"
#include "orx/iorxvisitor.h"
#include "orx/orxpluginutil.h"

namespace {

// Pairs a role with its attribute text. The two lookups below share the table, so what is written
// out can be read back.
struct AncillaryRoleText {
    esriNetworkFeatureAncillaryRole role;
    const char* text;
};

// The "none" entry has to stay first, because ancillaryRoleText falls back to entry 0.
constexpr AncillaryRoleText kAncillaryRoles[] = {
    {esriNFARNone, "none"},
    {esriNFARSource, "source"},
    {esriNFARSink, "sink"},
};

// A role value that is not in the table comes out as "none".
const char* ancillaryRoleText(esriNetworkFeatureAncillaryRole role)
{
    for (const AncillaryRoleText& entry : kAncillaryRoles)
        if (entry.role == role)
            return entry.text;
    return kAncillaryRoles[0].text;
}

// The match is exact and case-sensitive: "sink" gives esriNFARSink, while "Sink" or an empty text
// gives esriNFARNone.
esriNetworkFeatureAncillaryRole ancillaryRoleOf(const std::string& text)
{
    for (const AncillaryRoleText& entry : kAncillaryRoles)
        if (text == entry.text)
            return entry.role;
    return esriNFARNone;
}

// A network fact the network answers is set as the attribute; one it
// refuses is left out.
template <class I>
void setAnsweredInt(IORXFeature& feature, const char* name, const com::Ptr<I>& network,
                    HRESULT (I::*get)(LONG*))
{
    // The getter is called straight through the pointer, so callers pass an interface they already
    // know to be held.
    LONG value = 0;
    if (SUCCEEDED((network->*get)(&value)))
        feature.setAttributeInt(name, value);
}

// Covers both geometry models: a geometry object is asked whether it casts to the null kind, and
// without an object the feature's type decides.
bool hasNullGeometry(IORXFeature& feature)
{
    // Classic geometry leaves no geometry object: the feature's type says.
    if (IORXGeometry* geometry = feature.getGeometry())
        return geometry->castTo(kORXNull) != nullptr;
    return feature.getGeometryType() == kORXTypeNone;
}

// An edge read as one segment comes back as a path (a lone arc) or a line
// (a lone line, or the line form of any other segment).
class ReadGeometrySegmentVisitor final : public IORXSegmentVisitor {
public:
    // Holds a reference to the caller's pointer, so assigning geometry_ replaces the geometry the
    // caller goes on to use. A visit that returns 1 leaves that pointer as it was.
    explicit ReadGeometrySegmentVisitor(IORXGeometry*& geometry) : geometry_(geometry) {}

    int getVersion() const override { return 2; }
    int visitArc(IORXArc* segment) override
    {
        // The new path is released if the arc cannot be appended, since nothing else refers to it
        // yet. After a successful append the arc is part of the path and is not released here.
        ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
        IORXPath* path = tools ? tools->createPath() : nullptr;
        if (!path)
            return 1;
        if (path->appendPart(segment)) {
            tools->releaseGeometry(path);
            return 1;
        }
        geometry_ = path;
        return 0;
    }
    // A line is already in the wanted form, so the caller's geometry stays.
    int visitLine(IORXLine*) override { return 0; }
    int visitSegmentKindA(IORXSegmentKindA* segment) override { return replaceByLine(segment); }
    int visitSegmentKindB(IORXSegmentKindB* segment) override { return replaceByLine(segment); }

private:
    int replaceByLine(IORXSegment* segment)
    {
        // The line is derived before the segment is released, because it is made from that
        // segment. If no line can be made, the segment stays in place and the visit fails.
        IORXLine* line = segment->asLine();
        if (!line)
            return 1;
        if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools())
            tools->releaseGeometry(segment);
        geometry_ = line;
        return 0;
    }

    IORXGeometry*& geometry_;
};

}  // namespace

// GeodbNetworkFeature

GeodbNetworkFeature::GeodbNetworkFeature(IORXLogFile* log, GeodbReaderSettings* settings,
                                         const char* typeKeyword)
    : GeodbSpatialFeature(log, settings), typeKeyword_(typeKeyword)
{
}

// A feature made for writing leaves typeKeyword_ empty; the keyword is put on features in
// readFeature.
GeodbNetworkFeature::GeodbNetworkFeature(IORXLogFile* log, const TableDescription& description,
                                         int32_t datasetKind, GeodbWriterSettings* settings)
    : GeodbSpatialFeature(log, description, datasetKind, settings)
{
}

GeodbNetworkFeature::~GeodbNetworkFeature() = default;

// False when there are no reader settings, as on an object made for writing.
bool GeodbNetworkFeature::ignoresNetwork() const
{
    return readerSettings_ && readerSettings_->ignoreNetworkInfo;
}

bool GeodbNetworkFeature::splitsComplexEdges() const
{
    return readerSettings_ && readerSettings_->splitComplexEdges;
}

uint32_t GeodbNetworkFeature::readFeature(IORXFeature& feature)
{
    // The base read comes first, both because it settles the geometry tested below and so that the
    // network keyword is the last value given to geodb_type. A feature with null geometry keeps
    // the type the base gave it.
    if (GeodbSpatialFeature::readFeature(feature))
        return 1;
    if (!ignoresNetwork() && !hasNullGeometry(feature))
        feature.setAttribute("geodb_type", typeKeyword_.c_str());
    return 0;
}

uint32_t GeodbNetworkFeature::readAttributes(IORXFeature& feature)
{
    if (GeodbSpatialFeature::readAttributes(feature))
        return 1;
    // The call is virtual, so the row's kind supplies its own facts after the common attributes
    // are in place.
    return ignoresNetwork() ? 0 : readNetworkAttributes(feature);
}

uint32_t GeodbNetworkFeature::storeAndConnect(IORXFeature& feature, bool complexEdge)
{
    // Named with its class on purpose: a virtual call would return to the kind's writeFeature,
    // which calls this method. Storing comes before connecting, so the row is already stored if
    // the connection is refused.
    if (GeodbSpatialFeature::writeFeature(feature))
        return 1;
    // Starts as a failure, so a buffer without the needed interface is reported in the same way as
    // a refused connection.
    HRESULT hr = E_NOINTERFACE;
    com::Ptr<IUnknown> connector;
    IID iid = IID_INetworkFeature;
    if (complexEdge) {
        com::Ptr<IComplexEdgeFeature> edge(featureBuffer_);
        iid = IID_IComplexEdgeFeature;
        if (edge)
            hr = edge->ConnectAtIntermediateVertices();
        // Kept with its interface id so that the error text can be asked of the object that
        // refused.
        connector = edge;
    } else {
        com::Ptr<INetworkFeature> networkFeature(featureBuffer_);
        if (networkFeature)
            hr = networkFeature->Connect();
        connector = networkFeature;
    }
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kNetworkNotConnected, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)), getComErrorText(connector, iid));
    return 0;
}

uint32_t GeodbNetworkFeature::refuseNetworkRow(const char* kind)
{
    return logNumberedMessage(log_, kORXError, kRowIsNoAnnotationOrDimension, kind);
}

// GeodbEdgeFeature

GeodbEdgeFeature::GeodbEdgeFeature(IORXLogFile* log, GeodbReaderSettings* settings, const char* typeKeyword)
    : GeodbNetworkFeature(log, settings, typeKeyword)
{
}

GeodbEdgeFeature::GeodbEdgeFeature(IORXLogFile* log, const TableDescription& description, int32_t datasetKind,
                                   GeodbWriterSettings* settings)
    : GeodbNetworkFeature(log, description, datasetKind, settings)
{
}

GeodbEdgeFeature::~GeodbEdgeFeature() = default;

uint32_t GeodbEdgeFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    // The row is held as an edge before the base takes it, so a row of another kind is refused
    // without the base seeing it. The kinds above call this after taking their own interface,
    // which means an edge row must answer to both.
    if (const uint32_t status = holdNetworkRow(edge_, row, "EdgeFeature"))
        return status;
    return GeodbSpatialFeature::setRowAndTable(row, table);
}

uint32_t GeodbEdgeFeature::readNetworkAttributes(IORXFeature& feature)
{
    // For an edge read whole these are the junctions at its two ends. An end the network does not
    // give is left out and does not fail the read.
    setAnsweredInt(feature, "geodb_from_junction_element_id", edge_, &IEdgeFeature::get_FromJunctionEID);
    setAnsweredInt(feature, "geodb_to_junction_element_id", edge_, &IEdgeFeature::get_ToJunctionEID);
    return 0;
}

uint32_t GeodbEdgeFeature::readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs)
{
    if (GeodbSpatialFeature::readGeometry(geometry, pairs))
        return 1;
    // Geometry that is missing, or is not a single segment, passes through unchanged.
    if (!geometry || !geometry->castTo(kORXSegment))
        return 0;
    auto* segment = static_cast<IORXSegment*>(geometry->castTo(kORXSegment));
    // The visitor may release the segment and point geometry at its replacement, so segment must
    // not be used after the visit.
    ReadGeometrySegmentVisitor visitor(geometry);
    return failedAsOne(segment->acceptSegmentVisitor(&visitor));
}

// Builds the reader for the edge's shape and installs it as converter_, handing the splitAtArcs
// setting to whichever reader is chosen. It reads readerSettings_ without a test, so it belongs to
// reading objects.
uint32_t GeodbEdgeFeature::createEdgeReader(com::Ptr<IGeometry> shape, bool multipart)
{
    const uint32_t split = readerSettings_->splitAtArcs;
    if (multipart) {
        auto compound = std::make_unique<GeodbCompoundGeometry>(log_, split, 1, readerSettings_);
        // The reference is taken before the move, which leaves the local pointer empty. converter_
        // then owns the reader while its source is set, including when that step fails.
        GeodbCompoundGeometry& reader = *compound;
        converter_ = std::move(compound);
        return failedAsOne(reader.setSourceGeometry(shape, geometryType_));
    }
    auto path = std::make_unique<GeodbPathGeometry>(log_, split, 0, 1, readerSettings_);
    GeodbPathGeometry& reader = *path;
    converter_ = std::move(path);
    return failedAsOne(reader.setSourceGeometry(shape, geometryType_));
}

uint32_t GeodbEdgeFeature::createGeometryReader(const com::Ptr<IGeometry>& shape)
{
    // One path is expected here; the curve variant below builds the compound reader for several
    // parts.
    return createEdgeReader(shape, false);
}

uint32_t GeodbEdgeFeature::createCurveGeometryReader(const com::Ptr<IGeometry>& shape)
{
    return createEdgeReader(shape, true);
}

// GeodbNetworkKindFeature

template <class Base, class Network, const NetworkKind& Kind>
uint32_t GeodbNetworkKindFeature<Base, Network, Kind>::setRowAndTable(com::Ptr<IRow> row,
                                                                      com::Ptr<ITable> table)
{
    // The this-> is required: holdNetworkRow comes from a base that depends on the template
    // argument, and an unqualified name would not be looked up there.
    if (const uint32_t status = this->holdNetworkRow(network_, row, Kind.rowKind))
        return status;
    return Base::setRowAndTable(row, table);
}

template <class Base, class Network, const NetworkKind& Kind>
uint32_t GeodbNetworkKindFeature<Base, Network, Kind>::writeFeature(IORXFeature& feature)
{
    // The buffer is held as the kind's interface and the network facts are written into it before
    // storing, so that one store saves them with the shape and attributes.
    network_ = this->featureBuffer_;
    this->writeNetworkFacts(feature);
    return this->storeAndConnect(feature, Kind.complexEdge);
}

// The member definitions are in this source file, so these instantiations are what other sources
// link to. A new kind needs a line here and a matching extern line in the header.
template class GeodbNetworkKindFeature<GeodbNetworkFeature, ISimpleJunctionFeature, kSimpleJunction>;
template class GeodbNetworkKindFeature<GeodbEdgeFeature, ISimpleEdgeFeature, kSimpleEdge>;
template class GeodbNetworkKindFeature<GeodbEdgeFeature, IComplexEdgeFeature, kComplexEdge>;

// GeodbSimpleEdgeFeature

uint32_t GeodbSimpleEdgeFeature::readNetworkAttributes(IORXFeature& feature)
{
    // The junction ids come from the general edge; a simple edge is one element, so a single
    // element id is added to them.
    if (GeodbEdgeFeature::readNetworkAttributes(feature))
        return 1;
    setAnsweredInt(feature, "geodb_element_id", network_, &ISimpleEdgeFeature::get_EID);
    return 0;
}

// GeodbComplexEdgeFeature

uint32_t GeodbComplexEdgeFeature::elementsUnlisted(HRESULT hr, IUnknown* object, REFIID iid)
{
    // Shared by the steps that lead to the element list, so a refusal at any of them gives the
    // same message with that step's error text.
    return logNumberedMessage(log_, kORXError, kEdgeElementsUnlisted, tableName_,
                              int64ToString(static_cast<int32_t>(hr)), getComErrorTextOf(object, iid));
}

// The network's element ids of the row, and the logical network's topology
// for their junctions.  A lookup the network refuses is reported as the
// enumeration failing.
uint32_t GeodbComplexEdgeFeature::collectEdgeElements(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    // An element is looked up by class id and object id together, so both are fetched before the
    // network is asked.
    LONG oid = 0;
    noteComResult(row->get_OID(&oid), log_);
    com::Ptr<IObjectClass> objectClass(table);
    LONG classId = 0;
    noteComResult(objectClass->get_ObjectClassID(&classId), log_);
    com::Ptr<INetworkClass> networkClass(table);
    // Two kinds of failure leave this method: a missing interface throws, while a call the network
    // refuses is logged and returned as a status.
    if (!networkClass)
        throw com::ComError(E_NOINTERFACE, nullptr);
    com::Ptr<IGeometricNetwork> geometricNetwork;
    if (HRESULT hr = networkClass->get_GeometricNetwork(&geometricNetwork); FAILED(hr))
        return elementsUnlisted(hr, networkClass, IID_INetworkClass);
    com::Ptr<INetwork> network;
    if (HRESULT hr = geometricNetwork->get_Network(&network); FAILED(hr))
        return elementsUnlisted(hr, geometricNetwork, IID_IGeometricNetwork);
    // The same logical network is held twice: as the lookup that lists the ids, and as topology_,
    // which readElementAttributes later asks for the junctions of each element.
    com::Ptr<INetElements> lookup(network);
    topology_ = network;
    if (!lookup || !topology_)
        throw com::ComError(E_NOINTERFACE, nullptr);
    // Lets go of an earlier enumeration before the pointer is filled again.
    elements_ = nullptr;
    if (HRESULT hr = lookup->GetEIDs(classId, oid, esriETEdge, &elements_); FAILED(hr))
        return elementsUnlisted(hr, lookup, IID_INetElements);
    noteComResult(elements_->Reset(), log_);
    LONG count = 0;
    noteComResult(elements_->get_Count(&count), log_);
    // Kept because readAttributes uses the count to decide whether the row's attributes are worth
    // caching.
    elementCount_ = count;
    return 0;
}

uint32_t GeodbComplexEdgeFeature::nextElement(bool& ended)
{
    LONG eid = 0;
    const HRESULT hr = elements_->Next(&eid);
    if (FAILED(hr))
        return elementsUnlisted(hr, elements_, IID_IEnumNetEID);
    // The list has ended when the enumeration says so or hands out id 0. On a failed call, ended
    // and currentElement_ keep their earlier values.
    ended = hr == S_FALSE || eid == 0;
    currentElement_ = eid;
    return 0;
}

uint32_t GeodbComplexEdgeFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    if (const uint32_t status = holdNetworkRow(network_, row, kComplexEdge.rowKind))
        return status;
    // The first element is fetched here because determineGeometryType reads the shape of
    // currentElement_.
    if (splitsComplexEdges()) {
        if (uint32_t status = collectEdgeElements(row, table))
            return status;
        bool ended = false;
        if (uint32_t status = nextElement(ended))
            return status;
        if (ended) {
            // An edge without elements is a warning and not an error: the null type lets the row
            // go on as a feature without geometry.
            logNumberedMessage(log_, kORXWarning, kGeometryTypeUnread, tableName_);
            geometryType_ = esriGeometryNull;
        } else {
            geometryType_ = esriGeometryPolyline;
        }
    }
    // Goes to the edge's step directly, past the kind's own, because network_ is already held.
    return GeodbEdgeFeature::setRowAndTable(row, table);
}

uint32_t GeodbComplexEdgeFeature::determineGeometryType()
{
    if (!splitsComplexEdges())
        return GeodbSpatialFeature::determineGeometryType();
    // Null here means that no element was found, so there is no shape to ask for.
    if (geometryType_ == esriGeometryNull)
        return 0;
    com::Ptr<IGeometry> shape;
    const HRESULT hr = network_->get_GeometryForEdgeElement(currentElement_, &shape);
    // A successful call that returns no shape is treated like a failed one. The piece is still
    // handed out, without geometry, so one unreadable element does not end the read; a reader that
    // cannot be set up does.
    if (FAILED(hr) || !shape) {
        logNumberedMessage(log_, kORXWarning, kElementGeometryUnread, int64ToString(currentElement_),
                           tableName_, int64ToString(static_cast<int32_t>(hr)),
                           getComErrorText(network_, IID_IComplexEdgeFeature));
        geometryType_ = esriGeometryNull;
        return 0;
    }
    const uint32_t status =
        isMultiPart(shape) ? createCurveGeometryReader(shape) : createGeometryReader(shape);
    if (status)
        return 1;
    // A shape that yields nothing to convert is also marked as null geometry.
    if (!converter_ || converter_->isEmpty())
        geometryType_ = esriGeometryNull;
    return 0;
}

void GeodbComplexEdgeFeature::readComplexEdgeCounts(IORXFeature& feature)
{
    setAnsweredInt(feature, "geodb_junction_feature_count", network_,
                   &IComplexEdgeFeature::get_JunctionFeatureCount);
    // The element count comes from a second interface, and it is left out when the edge does not
    // offer it.
    if (com::Ptr<IComplexNetworkFeature> network(network_); network)
        setAnsweredInt(feature, "geodb_edge_element_count", network,
                       &IComplexNetworkFeature::get_EdgeElementCount);
}

uint32_t GeodbComplexEdgeFeature::readElementAttributes(IORXFeature& feature)
{
    // Sets the junction ids under the same names the general edge used, so a piece shows the ends
    // of its own element and not those of the whole edge. It therefore has to run after the row's
    // attributes are in place.
    feature.setAttributeInt("geodb_element_id", currentElement_);
    LONG from = 0, to = 0;
    const HRESULT hr = topology_->GetFromToJunctionEIDs(currentElement_, &from, &to);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kElementJunctionsUnread, int64ToString(currentElement_),
                                  tableName_, int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(topology_, IID_INetTopology));
    feature.setAttributeInt("geodb_from_junction_element_id", from);
    feature.setAttributeInt("geodb_to_junction_element_id", to);
    feature.setAttributeInt("geodb_element_index", elementIndex_++);
    return 0;
}

uint32_t GeodbComplexEdgeFeature::readAttributes(IORXFeature& feature)
{
    // The first piece reads the row and later pieces copy it. With 3 elements, the first call
    // reads and caches, and the next two copy; with 1 element nothing is cached.
    if (attributeCache_)
        copyCachedRow(feature);
    else if (GeodbEdgeFeature::readAttributes(feature))
        return 1;
    if (ignoresNetwork())
        return 0;
    if (!splitsComplexEdges()) {
        readComplexEdgeCounts(feature);
        return 0;
    }
    if (elementCount_ <= 0)
        return 0;
    // Every later piece gets the row's attributes from the cache.
    if (elementCount_ > 1 && !attributeCache_ && cacheRowAttributes(feature))
        return 1;
    // Comes after caching, so the cache holds no ids that belong to one piece.
    return readElementAttributes(feature);
}

uint32_t GeodbComplexEdgeFeature::finishRead()
{
    // An unsplit edge gives one feature, so the row is done after it.
    if (!splitsComplexEdges()) {
        done_ = 1;
        return 0;
    }
    // Moves on to the next piece. With 3 elements, setRowAndTable fetched the first, two calls
    // here fetch the second and third, and the third call meets the end and sets done_.
    bool ended = false;
    if (uint32_t status = nextElement(ended))
        return status;
    if (ended) {
        done_ = 1;
        return 0;
    }
    // The piece before may have left the type null, which would make determineGeometryType return
    // without reading this element's shape.
    geometryType_ = esriGeometryPolyline;
    return failedAsOne(determineGeometryType());
}

// GeodbSimpleJunctionFeature

void GeodbSimpleJunctionFeature::writeNetworkFacts(IORXFeature& feature)
{
    ORXObsoleteStringImp text;
    // Without the attribute the role is not touched. A text that is not in the role table is
    // written as esriNFARNone.
    if (!feature.getAttribute("geodb_ancillary_role", text))
        return;
    com::Ptr<INetworkAncillaryRole> role(featureBuffer_);
    if (!role)
        throw com::ComError(E_NOINTERFACE, nullptr);
    (void)role->put_AncillaryRole(ancillaryRoleOf(text.str()));  // a refused role leaves the class's default
}

uint32_t GeodbSimpleJunctionFeature::readNetworkAttributes(IORXFeature& feature)
{
    setAnsweredInt(feature, "geodb_edge_feature_count", network_,
                   &ISimpleJunctionFeature::get_EdgeFeatureCount);
    setAnsweredInt(feature, "geodb_element_id", network_, &ISimpleJunctionFeature::get_EID);
    // The junction must offer the role interface or the read throws, whereas a role that cannot be
    // fetched is just left out.
    com::Ptr<INetworkAncillaryRole> role(network_);
    if (!role)
        throw com::ComError(E_NOINTERFACE, nullptr);
    esriNetworkFeatureAncillaryRole value = esriNFARNone;
    if (SUCCEEDED(role->get_AncillaryRole(&value)))
        feature.setAttributeFromString("geodb_ancillary_role",
                                       ORXObsoleteStringImp(ancillaryRoleText(value)));
    return 0;
}
