// GeodbRelationshipClass: the dataset object of a relationship class, plain
// or attributed.  It is no table: the reader gets its relationships from
// the rows they relate, and the writer creates relationships through it.
// It shows the class in the schema (with what a copy needs to make the
// class again), and creates a class whose definition describes it.
#pragma once

#include "dataset/geodbplaindataset.h"

#include "core/featuretypedefinition.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IDataset;
struct IFeatureWorkspace;
struct IFields;
struct IObjectClass;
struct IRelationshipClass;
struct ITable;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IORXLogFile;

// The schema settings that describe a relationship class: a schema feature
// carries them and a definition line gives them back to the writer.
namespace relsetting {
inline constexpr const char* kOriginClass = "GEODB_REL_ORIGIN_CLASS";
inline constexpr const char* kDestinationClass = "GEODB_REL_DESTINATION_CLASS";
inline constexpr const char* kOriginPrimaryKey = "GEODB_REL_ORIGIN_PRIMARY_KEY";
inline constexpr const char* kOriginForeignKey = "GEODB_REL_ORIGIN_FOREIGN_KEY";
inline constexpr const char* kDestinationPrimaryKey = "GEODB_REL_DEST_PRIMARY_KEY";
inline constexpr const char* kDestinationForeignKey = "GEODB_REL_DEST_FOREIGN_KEY";
inline constexpr const char* kCardinality = "GEODB_REL_CARDINALITY";
inline constexpr const char* kNotification = "GEODB_REL_NOTIFICATION";
inline constexpr const char* kComposite = "GEODB_REL_COMPOSITE";
inline constexpr const char* kForwardLabel = "GEODB_REL_FORWARD_LABEL";
inline constexpr const char* kBackwardLabel = "GEODB_REL_BACKWARD_LABEL";
}  // namespace relsetting

class GeodbRelationshipClass final : public GeodbPlainDataset {
public:
    // Reading: the dataset name and its kind (17 plain, 18 attributed); the
    // where clause every dataset is given is not used.
    GeodbRelationshipClass(const IORXString& name, IORXLogFile* log, int32_t kind,
                           const IORXString& whereClause, GeodbReaderSettings* settings);
    // Writing: the feature type name, its GEODB_ settings and definition
    // (both may be missing), as every dataset made for writing is given.
    GeodbRelationshipClass(IORXLogFile* log, const IORXString& featureTypeName,
                           ParameterDictionary* parameters,
                           std::shared_ptr<GeodbAttributeDefinitions> definition,
                           GeodbWriterSettings* settings);
    ~GeodbRelationshipClass() override;

    // Binding to the class, for reading and writing alike.
    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    bool isOpen() override { return dataset_ != nullptr; }
    com::Ptr<IRelationshipClass> relationshipClass() const;
    [[nodiscard]] uint32_t getPrivileges() override;
    // The classes the relationships lead from and to; null when the class
    // cannot give them.
    com::Ptr<IObjectClass> originClass() const;
    com::Ptr<IObjectClass> destinationClass() const;

    // Reading: the relationships come from the rows they relate, so the
    // class gives its schema and metadata only.
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadata(IORXFeature& feature, bool& ready) override;

    // Writing: a class its definition describes is created.
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;

private:
    // What a definition says of the class to create.
    struct Description;
    [[nodiscard]] uint32_t readDescription(Description& description);
    [[nodiscard]] uint32_t openEndClass(const std::string& role, const std::string& className,
                                        com::Ptr<IObjectClass>& objectClass);
    [[nodiscard]] uint32_t buildAttributeFields(const Description& description, com::Ptr<IFields>& fields);
    void declareDescription(IORXFeature& feature);
    uint32_t refuseCreation();

    com::Ptr<IRelationshipClass> relationshipClass_;
    com::Ptr<IDataset> dataset_;
    com::Ptr<ITable> relationshipTable_;
    GeodbReaderSettings* readerSettings_ = nullptr;
    GeodbWriterSettings* writerSettings_ = nullptr;
    // Writing: what the class is created from.
    ParameterDictionary* parameters_ = nullptr;
    std::shared_ptr<GeodbAttributeDefinitions> definition_;
    com::Ptr<IFeatureWorkspace> workspace_;
};
