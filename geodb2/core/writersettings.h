// The writer's settings record: what its directives and its workspace
// decided (SQL statements, flags the dataset and cursor classes obey, the
// spatial domain, the transaction type, the writer modes and parameter
// dictionaries of the feature types) and a few counters.  The writer owns
// it; the workspace and the classes it makes borrow it.
#pragma once

#include "core/commonsettings.h"
#include "core/featuretypedefinition.h"
#include "core/orxtvalhashdictionary.h"
#include "core/spatialdomainsettings.h"
#include "core/writermoderecord.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IGeodbDomain;
class IORXFeature;
class IORXLogFile;

using FeatureTypeParameterMap = ORXTValHashDictionary<std::string, std::shared_ptr<ParameterDictionary>>;

class GeodbWriterSettings final : public GeodbCommonSettings {
public:
    explicit GeodbWriterSettings(IORXLogFile* log);
    ~GeodbWriterSettings();

    // The geodatabase's domains by name, loaded when writing begins.
    std::map<wyn::ex::UString, std::shared_ptr<IGeodbDomain>> domains;
    bool domainsLoaded = false;
    bool simplifyGeometry = false;
    double defaultZValue = 0.0;
    // The operation of the feature being written.
    uint32_t currentFeatureOperation = kOperationInsert;
    bool sortingNeeded = false;
    bool ignoreFailedFeatures = false;
    SpatialDomainSettings spatialDomain;
    // The workspace the environment-manager file named.
    com::Ptr<IUnknown> esriWorkspace;
    bool validateFeatures = false;
    bool simplifyNetworkFeatures = false;
    com::Ptr<IUnknown> secondGeodatabaseObject;
    std::string templateFile;
    std::string transactionType;
    bool enableFastDeletes = false;
    bool preserveGlobalId = false;
    // The tables whose global-ID field this writer unregistered (each an
    // ITable) and their names: registered again when the workspace closes,
    // also after a roll back took the rows written.
    struct UnregisteredGlobalIds {
        com::Ptr<IUnknown> table;
        std::string name;
    };
    std::vector<UnregisteredGlobalIds> unregisteredGlobalIds;
    // Text values cut to their field's length.
    uint32_t truncatedTextValues = 0;

    // The parameter dictionary of a feature type, still owned here; null
    // when the type has none.
    ParameterDictionary* featureTypeParameters(const std::string& featureType) const;
    void setFeatureTypeParameters(const std::string& featureType,
                                  std::shared_ptr<ParameterDictionary> parameters);
    const std::shared_ptr<FeatureTypeParameterMap>& featureTypeParameterMap() const { return parameters_; }

    void setTemplateFile(const std::string& path) { templateFile = path; }

    // Writer modes per feature type (names compared byte for byte).
    void setWriterMode(const char* featureType, const WriterModeRecord& record);
    // The operation that applies to the feature's type; a type without a
    // record of its own takes (and from then on keeps) a copy of the record
    // of the type its "orx_template_feature_type" names.
    [[nodiscard]] uint32_t featureOperationFor(const IORXFeature& feature);
    // The where-builder clause, as text in the host's escaped form; true
    // when it is not empty.
    bool whereBuilderClause(const char* featureType, wyn::ex::UString& clause) const;
    // False only when the type's record says "no".
    bool updatesGeometry(const char* featureType) const;

    const ORXTValHashDictionary<std::string, WriterModeRecord>& writerModes() const { return writerModes_; }

private:
    std::shared_ptr<FeatureTypeParameterMap> parameters_;
    ORXTValHashDictionary<std::string, WriterModeRecord> writerModes_;
};

// True and a copy of the feature type's record when it has one; the out
// record is untouched otherwise.
bool lookupWriterModeRecord(const GeodbWriterSettings& settings, const char* featureType,
                            WriterModeRecord& record);
