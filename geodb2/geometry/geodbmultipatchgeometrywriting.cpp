// The writing side of GeodbMultipatchGeometry: the host geometry is walked
// by the multipatch writer visitor, whose texture rasters the texture
// manager writes as image files into a directory of this write alone; the
// built multipatch becomes the row's shape and the directory goes with
// everything in it, on every path out of the write.
#include "geometry/geodbmultipatchgeometry.h"

#include "geometry/geodbmultipatchwritervisitor.h"
#include "geometry/geodbtexturedirectory.h"
#include "geometry/orxtexturemanager.h"

#include "core/geodbformattypes.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"

#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <memory>

namespace {

// The image formats texture files are written in, the first that takes a
// raster winning.
const std::vector<std::string> kTextureFormats{"PNGRASTER", "JPEG", "GIFRASTER", "BMP", "TIFF", "SGI"};

constexpr bool kAcceptAreas = true;
constexpr bool kAcceptCurves = true;
constexpr bool kAcceptPoints = false;

}  // namespace

GeodbMultipatchGeometry::GeodbMultipatchGeometry(IORXLogFile* log, const TableDescription* description,
                                                 const GeodbWriterSettings* settings)
    : log_(log), writerSettings_(settings), description_(description)
{
}

std::string GeodbMultipatchGeometry::formatWord() const
{
    return productDisplayName(writerSettings_ ? writerSettings_->formatType : kFormatNone);
}

uint32_t GeodbMultipatchGeometry::setTargetGeometry(com::Ptr<IFeatureBuffer> buffer)
{
    target_ = std::move(buffer);
    return getUtilityService(log_, session_) || !session_ ? kFailedAsOne : 0;
}

uint32_t GeodbMultipatchGeometry::checkGeometry(IORXGeometry& geometry, const IORXString& name)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (geometry.castTo(kORXNull) ||
        (tools && tools->checkGeometryKinds(geometry, kAcceptAreas, kAcceptCurves, kAcceptPoints)))
        return 0;
    return logNumberedMessage(log_, kORXError, kMultipatchGeometryRefused,
                              std::string(name.data(), name.length()));
}

uint32_t GeodbMultipatchGeometry::checkFeatureGeometry(IORXFeature& feature, const IORXString& name)
{
    IORXGeometry* geometry = feature.getGeometry();
    if (!geometry)
        return 0;  // nothing to write is nothing to refuse
    return checkGeometry(*geometry, name);
}

uint32_t GeodbMultipatchGeometry::writeFeatureGeometryParts(IORXFeature& feature)
{
    IORXGeometry* geometry = feature.getGeometry();
    if (!geometry)
        return addBuiltMultipatch(nullptr);
    return writeGeometryParts(*geometry, feature.getFeatureType() ? feature.getFeatureType() : "");
}

uint32_t GeodbMultipatchGeometry::writeGeometryParts(IORXGeometry& geometry, const std::string& name)
{
    if (geometry.castTo(kORXNull))
        return addBuiltMultipatch(nullptr);
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!session_ || !tools)
        return unexpected();
    const GeodbTextureDirectory directory;  // goes with its files when the write ends
    auto textures = std::make_unique<ORXTextureManager>(*session_, directory.path(), kTextureFormats, false,
                                                        std::string());
    (void)tools->prepareForWriting(geometry, true, true, true, false);  // the host readies what it can
    GeodbMultipatchGeometryWriterVisitor visitor(log_, session_, 0, 0, textures.get());
    const int visited = geometry.acceptGeometryVisitor(visitor);
    textures.reset();
    if (visited)
        return logNumberedMessage(log_, kORXError, kMultipatchNotWritten, formatWord(), name);
    com::Ptr<IMultiPatch> multipatch;
    bool empty = false;
    if (visitor.getMultiPatch(multipatch, empty))
        return 1;
    if (empty)
        return 0;  // the row keeps the shape it had
    return addBuiltMultipatch(com::Ptr<IGeometry>(multipatch));
}

// The built multipatch, or none, becomes the row's shape.
uint32_t GeodbMultipatchGeometry::addBuiltMultipatch(com::Ptr<IGeometry> multipatch)
{
    if (!target_)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    const HRESULT hr = target_->putref_Shape(multipatch);
    if (SUCCEEDED(hr))
        return 0;
    // The feature buffer refused, so the error text is the buffer's.
    return logNumberedMessage(log_, kORXError, kShapeNotStored, int64ToString(hr),
                              getComErrorText(target_, IID_IFeatureBuffer));
}
