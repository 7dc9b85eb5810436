// The proxy interface: another module of the host hands live geodatabase
// objects (a table, a field list, a map-engine feature layer and two other
// search sources) to the plug-in and uses the plug-in's dataset descriptor,
// field conversion and query on them.  GeodbProxyManager stands behind the
// exported C functions and shares the process-wide utility centre with
// readers and writers.
#pragma once

#include "core/geodbmessages.h"
#include "plugin/geodbentrypoints.h"
#include "core/geodbinterface.h"

#include "com/guid.h"
#include "com/ptr.h"
#include "com/types.h"
#include "com/unknown.h"

#include <cstdint>

struct IFeatureClass;
struct IFields;
struct ITable;
class GeodbQuery;
class GeodbReaderSettings;
class IGeodbCursor;
class IGeodbFields;
class IGeodbTable;
class IGeodbUtilityCenter;
class IORXCoordSysManager;
class IORXLogFile;
class IORXPluginServices;

// What a map-engine feature layer is drawn from.
struct IFeatureLayerClassSource : IUnknown {
    static constexpr IID iid = com::makeGuid("9A3E1C27-5B6D-4F08-A2C1-7E4D3B2A1F60");
    [[nodiscard]] virtual HRESULT get_FeatureClass(IFeatureClass** featureClass) = 0;
};

// The table behind a search source of another module.
struct ISearchSourceTable : IUnknown {
    static constexpr IID iid = com::makeGuid("2F7B9D41-8C3A-4E5F-9B06-1D2C3E4F5A6B");
    [[nodiscard]] virtual HRESULT get_Table(ITable** table) = 0;
};

// The four numbers of a search envelope: minimum x, minimum y, maximum x,
// maximum y; four zeros search everything.
struct ProxyEnvelope {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    bool isEverything() const { return minX == 0.0 && minY == 0.0 && maxX == 0.0 && maxY == 0.0; }
};

// Deletes an object the proxy handed out and nulls the caller's pointer.
// It needs nothing of a proxy manager, so any code may call it.
template <class T>
void deleteProxyObject(T*& object)
{
    delete object;
    object = nullptr;
}

class IGeodbProxyManager : public GeodbInterface {
public:
    virtual IGeodbUtilityCenter* getUtilityCenter() = 0;  //  1
    // 0 with a descriptor the caller owns; 1 and null otherwise.
    [[nodiscard]] virtual uint32_t wrapTable(com::Ptr<ITable> table, IGeodbTable*& wrapped) = 0;  //  2
    virtual void deleteObject(IGeodbTable*& table) = 0;                                           //  3
    // The searches hand out the plug-in's reading cursor over the search
    // (null when there is nothing to read); the caller owns it.
    [[nodiscard]] virtual uint32_t searchFeatureLayer(com::Ptr<IUnknown> layer, const ProxyEnvelope& envelope,
                                                      IGeodbCursor*& cursor) = 0;  //  4
    [[nodiscard]] virtual uint32_t searchSecondSource(com::Ptr<IUnknown> source,
                                                      const ProxyEnvelope& envelope,
                                                      IGeodbCursor*& cursor) = 0;  //  5
    [[nodiscard]] virtual uint32_t searchThirdSource(com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                                     IGeodbCursor*& cursor) = 0;  //  6
    [[nodiscard]] virtual uint32_t searchGeodbTable(IGeodbTable* table, const ProxyEnvelope& envelope,
                                                    IGeodbCursor*& cursor) = 0;                       //  7
    virtual void deleteObject(IGeodbCursor*& cursor) = 0;                                             //  8
    [[nodiscard]] virtual uint32_t wrapFields(com::Ptr<IFields> fields, IGeodbFields*& wrapped) = 0;  //  9
    virtual void deleteObject(IGeodbFields*& fields) = 0;                                             // 10
};

class GeodbProxyManager final : public IGeodbProxyManager {
public:
    GeodbProxyManager(IORXLogFile* log, IGeodbUtilityCenter* utilityCenter, GeodbReaderSettings* settings);
    ~GeodbProxyManager() override;

    IGeodbUtilityCenter* getUtilityCenter() override { return utilityCenter_; }
    [[nodiscard]] uint32_t wrapTable(com::Ptr<ITable> table, IGeodbTable*& wrapped) override;
    void deleteObject(IGeodbTable*& table) override { deleteProxyObject(table); }
    [[nodiscard]] uint32_t searchFeatureLayer(com::Ptr<IUnknown> layer, const ProxyEnvelope& envelope,
                                              IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t searchSecondSource(com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                              IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t searchThirdSource(com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                             IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t searchGeodbTable(IGeodbTable* table, const ProxyEnvelope& envelope,
                                            IGeodbCursor*& cursor) override;
    void deleteObject(IGeodbCursor*& cursor) override { deleteProxyObject(cursor); }
    [[nodiscard]] uint32_t wrapFields(com::Ptr<IFields> fields, IGeodbFields*& wrapped) override;
    void deleteObject(IGeodbFields*& fields) override { deleteProxyObject(fields); }

private:
    enum class Source { FeatureLayer, Second, Third };
    [[nodiscard]] uint32_t searchSource(Source kind, com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                        IGeodbCursor*& cursor);
    [[nodiscard]] uint32_t sourceTable(Source kind, com::Ptr<IUnknown> source, com::Ptr<ITable>& table);
    [[nodiscard]] uint32_t runSearch(GeodbQuery& query, IGeodbTable& table, const ProxyEnvelope& envelope,
                                     IGeodbCursor*& cursor);

    IORXLogFile* log_;
    IGeodbUtilityCenter* utilityCenter_;
    GeodbReaderSettings* settings_;
};

extern "C" {

// The two host objects are those a reader is created with; the third
// pointer is not used.  Null when the manager cannot be made.
GEODB_EXPORT IGeodbProxyManager* gdbCreateGeodbProxyManager(IORXPluginServices* services,
                                                            IORXCoordSysManager* extra, void* unused,
                                                            IORXLogFile* log, GeodbReaderSettings* settings);
GEODB_EXPORT void gdbDeleteGeodbProxyManager(IGeodbProxyManager*& manager);

}  // extern "C"
