/*
 * Answers questions about an existing ArcObjects dataset by querying its COM interfaces on demand.
 * setDataset comes before the queries, because it fills the dataset, table and feature-class
 * pointers that they test or call. The name, shape field, coordinate system and kind are cached at
 * first request, with an empty string or a zero kind meaning "not read yet". The kind is narrowed
 * in steps, from dataset type to feature type and, for plain classes, to geometry type. Opening,
 * initializing and defining answer 0 without doing anything, and the insert, update and difference
 * cursors answer 1.
 */
#include "workspace/geodbtableinfo.h"

#include "core/comresult.h"
#include "arcobjects/cim.h"

#include "core/geodbmessages.h"
#include "core/geodbspatialreference.h"

#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/superstring.h"
#include "dataset/geodbtable.h"

#include "arcobjects/dataset.h"
#include "arcobjects/esrienums.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/relationship.h"
#include "arcobjects/row.h"
#include "arcobjects/spatialreference.h"
#include "arcobjects/table.h"
#include "arcobjects/version.h"
#include "com/comerror.h"
#include "orx/iorxlogfile.h"

namespace {

// The copy goes by the counted length, so it does not depend on a terminating null.
std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

}  // namespace

// The log and the settings stay the caller's and must outlive this object. Null settings are
// accepted, but they change results: createSearchCursor refuses to run and readFeatureClassKind
// takes its own branches for them.
GeodbTableInfo::GeodbTableInfo(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings)
    : log_(log), settings_(settings), name_(name), productWord_(wyn::ex::UString("Esri Geodatabase"))
{
}

GeodbTableInfo::~GeodbTableInfo() = default;

void GeodbTableInfo::setDataset(com::Ptr<IDataset> dataset)
{
    // Both interfaces are cleared before the queries below, so that a query that throws leaves
    // null here and not an interface of the dataset held before.
    featureClass_ = nullptr;
    table_ = nullptr;
    dataset_ = dataset;
    // An interface the dataset does not offer stays null; another failure
    // of the query is thrown.
    table_ = dataset_;
    featureClass_ = dataset_;
}

bool GeodbTableInfo::getDatasetFlag()
{
    if (!table_)
        return false;
    // The answer is false for an unversioned table, for one that does not offer IVersionedObject
    // and for a failing query; the caller cannot tell these apart.
    com::Ptr<IVersionedObject> versioned(table_);
    VARIANT_BOOL registered = VARIANT_FALSE;
    if (!versioned || FAILED(versioned->get_IsRegisteredAsVersioned(&registered)))
        return false;
    return registered == VARIANT_TRUE;
}

uint32_t GeodbTableInfo::open(com::Ptr<IDataset>)
{
    return 0;
}

uint32_t GeodbTableInfo::initializeForReading(com::Ptr<IDataset>)
{
    return 0;
}

uint32_t GeodbTableInfo::initializeForWriting(com::Ptr<IDataset>)
{
    return 0;
}

uint32_t GeodbTableInfo::defineForWriting(IORXFeature&, com::Ptr<IUnknown>)
{
    return 0;
}

const IORXString& GeodbTableInfo::getShapeFieldName()
{
    // A dataset without a feature class gives an empty name and no query is made. A read that
    // fails leaves the name empty too, so the next call asks again.
    if (shapeFieldName_.empty() && featureClass_)
        readShapeFieldName();
    return shapeFieldName_;
}

const IORXString& GeodbTableInfo::getName()
{
    // A name given to the constructor wins: the dataset is asked for its own only while this one
    // is empty.
    if (name_.empty())
        readName();
    return name_;
}

int32_t GeodbTableInfo::getDatasetKind()
{
    if (datasetKind_ == 0)
        readDatasetKind();
    return static_cast<int32_t>(datasetKind_);
}

uint32_t GeodbTableInfo::getPrivileges()
{
    // The privileges hang on the dataset's full name object, not on the dataset itself, so the
    // name is fetched first. A name without ISQLPrivilege counts as no privileges.
    com::Ptr<IName> fullName;
    com::check(dataset_->get_FullName(&fullName));
    com::Ptr<ISQLPrivilege> privilege(fullName);
    LONG privileges = 0;
    // A negative mask is refused before the cast: -1 would turn into 4294967295, which has every
    // privilege bit set.
    if (!privilege || FAILED(privilege->get_SQLPrivileges(&privileges)) || privileges < 0)
        return 0;
    return static_cast<uint32_t>(privileges);
}

const IORXString& GeodbTableInfo::getCoordSysName()
{
    if (coordinateSystemName_.empty())
        readCoordinateSystem();
    return coordinateSystemName_;
}

uint32_t GeodbTableInfo::createSearchCursor(GeodbQuery& query, VARIANT_BOOL recycling, IGeodbCursor*& cursor)
{
    // The cursor is nulled first so that the caller never sees a stale pointer when the settings
    // are missing and an error is returned.
    cursor = nullptr;
    if (!settings_)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    return openSearchCursor(table_, query, recycling, *this, settings_, log_, cursor);
}

uint32_t GeodbTableInfo::createInsertCursor(IGeodbCursor*& cursor)
{
    cursor = nullptr;
    return 1;
}

uint32_t GeodbTableInfo::createUpdateCursor(IGeodbCursor*& cursor)
{
    cursor = nullptr;
    return 1;
}

uint32_t GeodbTableInfo::createDifferenceCursor(IGeodbCursor*& cursor, com::Ptr<ITable>)
{
    cursor = nullptr;
    return 1;
}

void GeodbTableInfo::readDatasetKind()
{
    // Set before anything can fail or fall through: a dataset type without a case below, and a
    // feature or shape type that is only logged, keep this kind.
    datasetKind_ = kKindInvalid;
    esriDatasetType type{};
    com::check(dataset_->get_Type(&type));
    switch (type) {
    case esriDTTable: datasetKind_ = kKindTable; break;
    case esriDTFeatureClass: readFeatureClassKind(); break;
    case esriDTRelationshipClass: {
        com::Ptr<IRelationshipClass> relationship(dataset_);
        VARIANT_BOOL attributed = VARIANT_FALSE;
        com::check(relationship->get_IsAttributed(&attributed));
        datasetKind_ = attributed == VARIANT_TRUE ? kKindAttributedRelationship : kKindRelationship;
        break;
    }
    case esriDTRasterDataset: datasetKind_ = kKindRaster; break;
    case esriDTRasterCatalog: datasetKind_ = kKindRasterCatalog; break;
    case esriDTMosaicDataset: datasetKind_ = kKindMosaicDataset; break;
    default: break;
    }
}

void GeodbTableInfo::readFeatureClassKind()
{
    // Called for datasets of feature-class type, so featureClass_ must be set; it is used here
    // without a test.
    esriFeatureType featureType{};
    com::check(featureClass_->get_FeatureType(&featureType));
    const bool archive = settings_ && settings_->archiveWhereGiven;
    const bool ignoreNetwork = settings_ && settings_->ignoreNetworkInfo;
    const std::string name = text(getName());
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding(wyn::ex::Encoding::System));
    // A network class is read by its shape when an archive where clause is
    // given, as a plain point or line when network information is ignored.
    auto network = [&](uint32_t networkKind, uint32_t plainKind) {
        // A simple edge, for example, becomes kKindSimpleEdge without settings, the kind of its
        // shape with an archive clause, kKindPolyline when network information is ignored, and
        // kKindSimpleEdge otherwise. The archive test comes first, so it wins when both settings
        // are on.
        if (!settings_) {
            datasetKind_ = networkKind;
        } else if (archive) {
            readGeometryKind();
        } else {
            datasetKind_ = ignoreNetwork ? plainKind : networkKind;
        }
    };
    switch (featureType) {
    case esriFTSimple: readGeometryKind(); break;
    case esriFTSimpleJunction: network(kKindSimpleJunction, kKindPoint); break;
    case esriFTSimpleEdge: network(kKindSimpleEdge, kKindPolyline); break;
    case esriFTComplexJunction:
        // Complex junctions have no network kind of their own here: with settings they are read as
        // points or by shape, and without settings they are only warned about and keep the kind
        // set by readDatasetKind.
        if (!settings_)
            logNumberedMessage(log_, kORXWarning, kFeatureTypeNotRead, name, product);
        else if (archive)
            readGeometryKind();
        else
            datasetKind_ = kKindPoint;
        break;
    case esriFTComplexEdge: network(kKindComplexEdge, kKindPolyline); break;
    case esriFTAnnotation: {
        // Pro annotation classes carry a class extension of their own.
        com::Ptr<IUnknown> extension;
        com::check(com::Ptr<IClass>(featureClass_)->get_Extension(&extension));
        // The extension decides between the two annotation kinds: a class whose extension does not
        // offer this interface is taken as plain annotation.
        datasetKind_ =
            com::Ptr<IMEAnnotationFeatureClassExtension>(extension) ? kKindProAnnotation : kKindAnnotation;
        break;
    }
    case esriFTDimension: datasetKind_ = kKindDimension; break;
    case esriFTRasterCatalogItem:
        logNumberedMessage(log_, kORXWarning, kRasterCatalogItemClass, name, product);
        break;
    default: logNumberedMessage(log_, kORXWarning, kFeatureTypeNotRead, name, product); break;
    }
}

void GeodbTableInfo::readGeometryKind()
{
    LONG shapeType = 0;
    com::check(featureClass_->get_ShapeType(&shapeType));
    // Single lines and polylines share one kind. A shape type without a case is logged and leaves
    // datasetKind_ as it was.
    switch (shapeType) {
    case esriGeometryPoint: datasetKind_ = kKindPoint; break;
    case esriGeometryMultipoint: datasetKind_ = kKindMultipoint; break;
    case esriGeometryPolyline:
    case esriGeometryLine: datasetKind_ = kKindPolyline; break;
    case esriGeometryPolygon: datasetKind_ = kKindPolygon; break;
    case esriGeometryMultiPatch: datasetKind_ = kKindMultipatch; break;
    default: logNumberedMessage(log_, kORXWarning, kShapeTypeNotHandled, text(getName())); break;
    }
}

void GeodbTableInfo::readName()
{
    if (!dataset_)
        return;
    // A failure is not reported: name_ stays empty, and getName tries again when it is next
    // called.
    SuperString name;
    if (SUCCEEDED(dataset_->get_Name(name.bstrOut())))
        name_ = ORXObsoleteStringImp(name.stdString());
}

void GeodbTableInfo::readShapeFieldName()
{
    SuperString name;
    if (SUCCEEDED(featureClass_->get_ShapeFieldName(name.bstrOut())))
        shapeFieldName_ = ORXObsoleteStringImp(name.stdString());
}

void GeodbTableInfo::readSpatialReference(com::Ptr<ISpatialReference>& reference)
{
    // The class itself is asked first; if it offers no IGeoDataset, the feature dataset that holds
    // it is asked instead. If neither does, a warning is logged and the reference stays as the
    // caller passed it, which is null from readCoordinateSystem.
    com::Ptr<IGeoDataset> geoDataset(featureClass_);
    if (!geoDataset) {
        com::Ptr<IFeatureDataset> holder;
        noteComResult(featureClass_->get_FeatureDataset(&holder), log_);
        geoDataset = holder;
    }
    if (!geoDataset) {
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, text(getName()));
        return;
    }
    noteComResult(geoDataset->get_SpatialReference(&reference), log_);
}

void GeodbTableInfo::readCoordinateSystem()
{
    // Tables have no coordinate system, so the name stays empty for them. As empty also means "not
    // read yet", getCoordSysName comes back here at each call, and a warning logged on the way can
    // appear again.
    if (!featureClass_)
        return;
    com::Ptr<ISpatialReference> reference;
    readSpatialReference(reference);
    if (!reference)
        return;
    GeodbSpatialReference converter;
    converter.setSpatialReference(reference);
    // Without a host coordinate system the name stays empty, as the message says.
    (void)converter.coordSysFromSpatialReference(coordinateSystemName_, getName());
}
