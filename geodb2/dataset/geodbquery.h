// The request to read one table: a where clause, the fields to fetch and a
// search geometry with its spatial relation, turned into an ArcObjects query
// or spatial filter and run against the bound table (or a search source the
// proxy interface hands over).  Built on the stack for one dataset.
#pragma once

#include "core/geodbmessages.h"
#include "core/superstring.h"

#include "com/ptr.h"

#include <cstdint>
#include <string>

struct IGeometry;
struct IQueryDef;
struct IQueryFilter;
struct IUnknown;
class GeodbReaderSettings;
class GeodbWorkspace;
class IGeodbCursor;
class IGeodbTable;
class IORXFeature;
class IORXLogFile;
class IORXString;
class IORXStringArray;

// Search order codes of the caller.
inline constexpr uint32_t kSearchSpatialFirst = 1;
inline constexpr uint32_t kSearchAttributeFirst = 2;

class GeodbQuery {
public:
    GeodbQuery(IORXLogFile* log, GeodbReaderSettings* settings);
    ~GeodbQuery();
    GeodbQuery(const GeodbQuery&) = delete;
    GeodbQuery& operator=(const GeodbQuery&) = delete;

    // Binds the table and copies its name and auxiliary text into the
    // settings record.
    [[nodiscard]] uint32_t setTable(IGeodbTable& table);
    [[nodiscard]] uint32_t setWhereClause(const SuperString& whereClause);
    // The field names to fetch, joined by commas.
    [[nodiscard]] uint32_t setSubFieldText(const SuperString& subFields);
    [[nodiscard]] uint32_t setEnvelopeSearch(double minX, double minY, double maxX, double maxY,
                                             uint32_t searchOrder, uint32_t relation,
                                             const IORXString& relationText);
    [[nodiscard]] uint32_t setFeatureSearch(IORXFeature& feature, uint32_t searchOrder, uint32_t relation,
                                            const IORXString& relationText);
    // Tables of a query definition that reads no bound table, and the
    // workspace's query definition that reads them (null when the
    // workspace could not make one).
    [[nodiscard]] uint32_t setTables(const IORXStringArray& tables);
    void setQueryDefinition(com::Ptr<IQueryDef> definition);
    // Search sources of the proxy interface.  Each offers a search method
    // taking (filter, recycling, out cursor).
    void setFeatureLayer(com::Ptr<IUnknown> layer);
    void setSecondSource(com::Ptr<IUnknown> source);
    void setThirdSource(com::Ptr<IUnknown> source);

    // Both leave the cursor null when nothing is to be read.
    [[nodiscard]] uint32_t runSearch(GeodbWorkspace* workspace, IGeodbCursor*& cursor);
    [[nodiscard]] uint32_t runProxySearch(IGeodbCursor*& cursor);

    // The filter the table's search runs with; null: every row.
    com::Ptr<IQueryFilter> filter() const;
    int32_t spatialRelation() const { return spatialRelation_; }
    const std::string& relationDescription() const { return relationDescription_; }
    com::Ptr<IGeometry> searchGeometry() const;

private:
    [[nodiscard]] uint32_t applySearchSettings(uint32_t searchOrder, uint32_t relation,
                                               const IORXString& relationText);
    [[nodiscard]] uint32_t buildSearchGeometry(IORXFeature& feature, com::Ptr<IGeometry>& geometry);
    [[nodiscard]] uint32_t buildFilter(IGeodbCursor*& cursor, bool& searchable);
    [[nodiscard]] uint32_t search(IGeodbCursor*& cursor);
    [[nodiscard]] uint32_t evaluateQueryDefinition(IGeodbCursor*& cursor);
    [[nodiscard]] uint32_t wrapCursor(com::Ptr<IUnknown> esriCursor, IGeodbCursor*& cursor, uint32_t failure);

    IORXLogFile* log_;
    GeodbReaderSettings* settings_;
    com::Ptr<IGeometry> searchGeometry_;
    bool attributeFirst_ = false;
    int32_t spatialRelation_ = 0;
    std::string relationDescription_;
    SuperString whereClause_;
    SuperString subFields_;
    IGeodbTable* table_ = nullptr;
    // Table names of a query definition, joined by commas.
    std::string tables_;
    com::Ptr<IQueryDef> queryDefinition_;
    com::Ptr<IQueryFilter> filter_;
    com::Ptr<IUnknown> thirdSource_;
    com::Ptr<IUnknown> secondSource_;
    com::Ptr<IUnknown> featureLayer_;
};
