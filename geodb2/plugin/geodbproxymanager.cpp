/*
 * Wraps ArcObjects tables and field collections in the plug-in's own types and runs envelope
 * searches over them. Searches of a layer or other source meet in searchSource, which obtains the
 * table, wraps it in a local table info and passes it to runSearch; a search of an already wrapped
 * table goes there directly. The manager gives back one counted reference on the utility centre
 * when it is destroyed, while log and settings are only borrowed. Public wraps and searches clear
 * their output first, so an early failure leaves it null.
 */
#include "plugin/geodbproxymanager.h"
#include "plugin/geodbkinds.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/status.h"
#include "dataset/geodbfields.h"
#include "dataset/geodbquery.h"
#include "dataset/geodbsearchsources.h"
#include "dataset/igeodbcursor.h"
#include "workspace/geodbtableinfo.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fields.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"

#include <new>

namespace {

// Asks the table for its IDataset interface, which is what the table info is built on; without
// that interface the info is left unset and the call fails.
uint32_t wrapInto(GeodbTableInfo& info, com::Ptr<ITable> table)
{
    const com::Ptr<IDataset> dataset(table);
    if (!dataset)
        return 1;
    info.setDataset(dataset);
    return 0;
}

}  // namespace

// Takes over a reference without adding one: whoever constructs the manager must call addRef on
// the centre, or the destructor releases one too many.
GeodbProxyManager::GeodbProxyManager(IORXLogFile* log, IGeodbUtilityCenter* utilityCenter,
                                     GeodbReaderSettings* settings)
    : log_(log), utilityCenter_(utilityCenter), settings_(settings)
{
}

GeodbProxyManager::~GeodbProxyManager()
{
    if (utilityCenter_)
        utilityCenter_->release();
    utilityCenter_ = nullptr;
    log_ = nullptr;
    settings_ = nullptr;
}

uint32_t GeodbProxyManager::wrapTable(com::Ptr<ITable> table, IGeodbTable*& wrapped)
{
    wrapped = nullptr;
    auto* info = new GeodbTableInfo(ORXObsoleteStringImp(), log_, settings_);
    // Until wrapping succeeds the new object belongs to this method, which deletes it on failure;
    // afterwards it belongs to the caller through wrapped.
    if (wrapInto(*info, table)) {
        delete info;
        return 1;
    }
    wrapped = info;
    return 0;
}

uint32_t GeodbProxyManager::wrapFields(com::Ptr<IFields> fields, IGeodbFields*& wrapped)
{
    wrapped = nullptr;
    auto* converter = new GeodbFields(log_, settings_);
    // Null fields are refused here, before the converter is given anything to hold.
    if (!fields) {
        delete converter;
        return 1;
    }
    converter->setFields(fields, nullptr);
    wrapped = converter;
    return 0;
}

uint32_t GeodbProxyManager::searchFeatureLayer(com::Ptr<IUnknown> layer, const ProxyEnvelope& envelope,
                                               IGeodbCursor*& cursor)
{
    // The three public source searches differ only in the kind they pass, which selects the query
    // setter, the way to the table and the message on failure.
    return searchSource(Source::FeatureLayer, layer, envelope, cursor);
}

uint32_t GeodbProxyManager::searchSecondSource(com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                               IGeodbCursor*& cursor)
{
    return searchSource(Source::Second, source, envelope, cursor);
}

uint32_t GeodbProxyManager::searchThirdSource(com::Ptr<IUnknown> source, const ProxyEnvelope& envelope,
                                              IGeodbCursor*& cursor)
{
    return searchSource(Source::Third, source, envelope, cursor);
}

uint32_t GeodbProxyManager::sourceTable(Source kind, com::Ptr<IUnknown> source, com::Ptr<ITable>& table)
{
    if (kind == Source::FeatureLayer) {
        // A layer gives its table in two steps, first the feature class and then that class's
        // ITable interface. Failure at either step logs the same message.
        const com::Ptr<IFeatureLayerClassSource> layer(source);
        com::Ptr<IFeatureClass> featureClass;
        if (!layer || FAILED(layer->get_FeatureClass(&featureClass)) || !featureClass)
            return logNumberedMessage(log_, kORXError, kFeatureLayerWithoutClass);
        table = featureClass;
        return table ? 0 : logNumberedMessage(log_, kORXError, kFeatureLayerWithoutClass);
    }
    const uint32_t failure = kind == Source::Second ? kSecondSourceWithoutTable : kThirdSourceWithoutTable;
    // A null source is a programming error of the caller: the null-pointer
    // COM error, as for any use of a null interface.
    const com::Ptr<ISearchSourceTable> accessor(source);
    if (!source)
        throw com::ComError(E_POINTER);
    // The table is tested as well as the result code, because a COM getter can succeed and still
    // return null.
    if (!accessor || FAILED(accessor->get_Table(&table)) || !table)
        return logNumberedMessage(log_, kORXError, failure);
    return 0;
}

uint32_t GeodbProxyManager::searchSource(Source kind, com::Ptr<IUnknown> source,
                                         const ProxyEnvelope& envelope, IGeodbCursor*& cursor)
{
    cursor = nullptr;
    GeodbQuery query(log_, settings_);
    if (kind == Source::FeatureLayer) {
        // The query is told its source before runSearch gives it the table, so it knows both when
        // the search starts.
        query.setFeatureLayer(source);
        // The layer's own search runs once first; its result is not used.
        const com::Ptr<IMEFeatureLayer> layer(source);
        com::Ptr<IFeatureCursor> features;
        // The result is noted but not tested, so a failure code from this call does not stop the
        // real search below.
        noteComResult(layer->SearchFeatures(nullptr, VARIANT_FALSE, &features), log_);
        const com::Ptr<ICursor> rows(features);
    } else if (kind == Source::Second) {
        query.setSecondSource(source);
    } else {
        query.setThirdSource(source);
    }

    com::Ptr<ITable> table;
    // The status comes from the logging call in sourceTable, so the cause is already in the log
    // and is not reported again here.
    if (const uint32_t status = sourceTable(kind, source, table))
        return status;
    GeodbTableInfo info(ORXObsoleteStringImp(), log_, settings_);
    if (wrapInto(info, table))
        return 1;
    return runSearch(query, info, envelope, cursor);
}

uint32_t GeodbProxyManager::searchGeodbTable(IGeodbTable* table, const ProxyEnvelope& envelope,
                                             IGeodbCursor*& cursor)
{
    cursor = nullptr;
    if (!table)
        return 1;
    GeodbQuery query(log_, settings_);
    // No source is set on this query; the table alone defines what is searched.
    return runSearch(query, *table, envelope, cursor);
}

uint32_t GeodbProxyManager::runSearch(GeodbQuery& query, IGeodbTable& table, const ProxyEnvelope& envelope,
                                      IGeodbCursor*& cursor)
{
    if (query.setTable(table))
        return 1;
    // An envelope that covers everything sets no spatial condition at all. Otherwise the corners
    // go in as minimum x and y, then maximum x and y: a box from (0, 0) to (10, 5) is passed as 0,
    // 0, 10, 5.
    if (!envelope.isEverything() && query.setEnvelopeSearch(envelope.minX, envelope.minY, envelope.maxX,
                                                            envelope.maxY, 1, 1, ORXObsoleteStringImp()))
        return 1;
    return failedAsOne(query.runProxySearch(cursor));
}

extern "C" {

IGeodbProxyManager* gdbCreateGeodbProxyManager(IORXPluginServices* services, IORXCoordSysManager* extra,
                                               void*, IORXLogFile* log, GeodbReaderSettings* settings)
{
    // The manager's searches make features of every kind, as a reader's do.
    registerGeodbKinds();
    // Must come before utilityCenterInstance, which is asked for the centre this call provides.
    createUtilityCenter(log, services, extra);
    IGeodbUtilityCenter* centre = utilityCenterInstance();
    // The nothrow form turns a failed allocation into a null return, which a C caller can test.
    auto* manager = new (std::nothrow) GeodbProxyManager(log, centre, settings);
    if (!manager)
        return nullptr;
    // Taken only once the manager exists, so a failed allocation leaves no stray reference. The
    // manager's destructor releases this one.
    if (centre)
        centre->addRef();
    return manager;
}

void gdbDeleteGeodbProxyManager(IGeodbProxyManager*& manager)
{
    deleteProxyObject(manager);
}

}  // extern "C"
