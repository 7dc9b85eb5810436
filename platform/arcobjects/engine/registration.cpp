// The engine's classes, known to CoCreateInstance from the moment the
// library is loaded.
#include "arcobjects/domain.h"
#include "arcobjects/engine/annoclassobjects.h"
#include "arcobjects/engine/annotationlayerobjects.h"
#include "arcobjects/engine/annotationobjects.h"
#include "arcobjects/engine/cimobjects.h"
#include "arcobjects/engine/dimensionclassobjects.h"
#include "arcobjects/engine/dimensionobjects.h"
#include "arcobjects/engine/domainobject.h"
#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/filterobjects.h"
#include "arcobjects/engine/gdbimporter.h"
#include "arcobjects/engine/memoryblobstream.h"
#include "arcobjects/engine/mosaicdataset.h"
#include "arcobjects/engine/networkobjects.h"
#include "arcobjects/engine/portalobjects.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/fields.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"

namespace aoengine {

namespace {

// Builds the creation function that registerClass keeps for a class ID. The arguments are copied
// into the closure, so they must stay valid for as long as the registration does.
template <class T, class... Args>
std::function<HRESULT(REFIID, void**)> factoryOf(Args... args)
{
    return [=](REFIID iid, void** out) -> HRESULT {
        // The local pointer holds the new object until the function returns. After a successful
        // query the caller's reference keeps it alive; after a failed one the object goes away
        // with the local pointer.
        auto object = com::make<T>(args...);
        return object->QueryInterface(iid, out);
    };
}

// Does its work in the constructor, so that defining one object is enough to register the classes.
// Registering stores factories and constructs none of the classes themselves.
struct Registration {
    Registration()
    {
        // One C++ class serves two class IDs here; the StoreKind bound into the factory is what
        // tells the resulting objects apart.
        com::registerClass(CLSID_FileGDBWorkspaceFactory, factoryOf<WorkspaceFactory>(StoreKind::File));
        com::registerClass(CLSID_SqliteWorkspaceFactory, factoryOf<WorkspaceFactory>(StoreKind::Mobile));
        // Some groups of classes are registered by functions of their own, called from here. A
        // class with neither a line nor such a call in this constructor is not registered by it.
        registerEnterpriseWorkspaceFactory();
        com::registerClass(CLSID_KnowledgeGraphWorkspaceFactory, factoryOf<KnowledgeGraphWorkspaceFactory>());
        com::registerClass(CLSID_ServiceConnectionManager, factoryOf<ServiceConnectionManager>());
        com::registerClass(CLSID_AGOSignOnX, factoryOf<PortalSignOn>());
        com::registerClass(CLSID_PropertySet, factoryOf<PropertySet>());
        com::registerClass(CLSID_UID, factoryOf<UID>());
        com::registerClass(CLSID_Set, factoryOf<Set>());
        com::registerClass(CLSID_MemoryBlobStream, factoryOf<MemoryBlobStream>());
        com::registerClass(CLSID_XmlPropertySet, factoryOf<XmlPropertySet>());
        com::registerClass(CLSID_GdbImporter, factoryOf<GdbImporter>());
        com::registerClass(CLSID_Field, factoryOf<Field>());
        com::registerClass(CLSID_Fields, factoryOf<Fields>());
        com::registerClass(CLSID_GeometryDef, factoryOf<GeometryDef>());
        com::registerClass(CLSID_Index, factoryOf<Index>());
        com::registerClass(CLSID_QueryFilter, factoryOf<QueryFilter>());
        com::registerClass(CLSID_SpatialFilter, factoryOf<SpatialFilter>());
        // The three domain class IDs share DomainObject as well, and the bound domain type makes
        // the difference: creating CLSID_RangeDomain constructs DomainObject with esriDTRange.
        com::registerClass(CLSID_CodedValueDomain, factoryOf<DomainObject>(esriDTCodedValue));
        com::registerClass(CLSID_RangeDomain, factoryOf<DomainObject>(esriDTRange));
        com::registerClass(CLSID_StringDomain, factoryOf<DomainObject>(esriDTString));
        com::registerClass(CLSID_DimensionShape, factoryOf<DimensionShape>());
        registerAnnotationClasses();
        registerAnnotationClassObjects();
        registerDimensionClassObjects();
        registerAnnotationLayerClasses();
        registerCimClasses();
        registerNetworkClasses();
        com::registerClass(CLSID_Pnt, factoryOf<Pnt>());
        com::registerClass(CLSID_RasterStorageDef, factoryOf<RasterStorageDef>());
        com::registerClass(CLSID_RasterStorageDefReader, factoryOf<RasterStorageDefReader>());
        com::registerClass(CLSID_RasterDef, factoryOf<RasterDef>());
        com::registerClass(CLSID_RasterColormap, factoryOf<RasterColormap>());
        com::registerClass(CLSID_Array, factoryOf<Array>());
        com::registerClass(CLSID_CreateMosaicDatasetParameters, factoryOf<CreateMosaicDatasetParameters>());
        com::registerClass(CLSID_MosaicWorkspaceExtensionHelper, factoryOf<MosaicWorkspaceExtensionHelper>());
    }
};

// Nothing refers to this object by name, yet it must stay: constructing it during static
// initialization is what runs the registrations. The order of static initialization across source
// files is not fixed, so the functions called by the constructor must not rely on another file's
// globals being constructed already.
const Registration registration;

}  // namespace

}  // namespace aoengine
