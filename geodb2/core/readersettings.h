// The reader's settings record: what its directives (mapping file or open
// parameters) decided, and the working members the workspace, datasets,
// cursors and features keep while rows are read.  The reader owns it; every
// other holder borrows it.
#pragma once

#include "core/commonsettings.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IGeodbDomain;
class IORXLogFile;

// The mosaic rule of the mosaic directives.
struct MosaicMethodSettings {
    uint32_t mosaicMethod = 0;  // None
    std::string orderField;
    double orderBaseValue = 0.0;
    // The comma-separated raster ids as written.
    std::string lockRasterIds;
    uint8_t ascending = 1;
    uint32_t mosaicOperator = 1;  // First

    friend bool operator==(const MosaicMethodSettings&, const MosaicMethodSettings&) = default;
};

// How GUID and GlobalID values are read.
enum GuidBraces : uint32_t {
    kGuidStripBraces = 0,
    kGuidKeepBraces = 1,
    kGuidBracesNotSet = 2,
};

enum AliasMode : uint32_t {
    kAliasNone = 0,
    kAliasSchema = 1,
    kAliasOnDataFeatures = 2,
};

enum NodataHandling : uint32_t {
    kNodataNone = 0,
    kNodataSingleAlphaBand = 1,
};

class GeodbReaderSettings final : public GeodbCommonSettings {
public:
    explicit GeodbReaderSettings(IORXLogFile* log);
    ~GeodbReaderSettings();

    // Directive settings.
    bool resolveSubtypeNames = true;
    bool resolveDomains = false;
    bool splitAtArcs = false;
    bool ignoreNetworkInfo = false;
    bool translateSpatialDataOnly = false;
    bool useRichGeometry = false;
    bool splitComplexEdges = false;
    bool logOid = false;
    bool archiveWhereGiven = false;
    bool checkSimpleGeometry = false;
    bool mergeFeatureLinkedAnnos = false;
    bool splitMultiPartAnnos = false;
    bool removeTableQualifier = false;
    bool splitComplexAnnos = false;
    bool cacheMultipatchTextures = true;
    bool readThreePointArcs = false;
    uint32_t guidBraces = kGuidBracesNotSet;
    uint32_t aliasMode = kAliasNone;
    // The table being read: set when a query binds a table and when a
    // difference cursor is made; cursors copy it for their messages.
    ORXObsoleteStringImp currentTableName;
    bool ignoreRelationshipInfo = true;
    MosaicMethodSettings mosaicSettings;
    uint32_t nodataHandling = kNodataNone;
    bool readVersionDifferences = false;
    ORXObsoleteStringImp compareHistoricalVersionName;
    ORXObsoleteStringImp compareHistoricalVersionTimestamp;
    ORXObsoleteStringImp compareTransactionalVersion;
    // From the definition lines: the attribute names of each feature type,
    // and the types that read only those attributes.
    ORXTValHashDictionary<std::string, std::vector<std::string>> attributeNames;
    std::vector<std::string> definedAttributeTypes;

    // Working members of the workspace, datasets and features.
    std::string datasetName;         // dataset being read
    std::string featureDatasetName;  // feature dataset holding it, or empty
    std::string auxiliaryText;
    // Browse name of a table to the relationship classes it takes part in.
    ORXTValHashDictionary<std::string, std::shared_ptr<ORXObsoleteStringArrayImp>> relationshipMap;
    // The workspace's feature workspace, for opening relationship classes.
    com::Ptr<IUnknown> featureWorkspace;
    // Domains met while reading, by name; the record owns them.
    std::map<wyn::ex::UString, std::shared_ptr<IGeodbDomain>> domainCache;

    // Copies the attribute names recorded for the feature type; false when
    // it has none.
    bool definedAttributes(const std::string& featureType, std::vector<std::string>& names) const;

    void setCompareHistoricalVersionName(ORXObsoleteStringImp text)
    {
        compareHistoricalVersionName = std::move(text);
    }
    void setCompareHistoricalVersionTimestamp(ORXObsoleteStringImp text)
    {
        compareHistoricalVersionTimestamp = std::move(text);
    }
    void setCompareTransactionalVersion(ORXObsoleteStringImp text)
    {
        compareTransactionalVersion = std::move(text);
    }
    void setMosaicRule(const MosaicMethodSettings& rule) { mosaicSettings = rule; }
};
