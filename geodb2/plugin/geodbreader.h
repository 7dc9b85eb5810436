// The reader the host drives: one object per ORX_createReader.  It connects
// to the geodatabase through the workspace factory, reads its directives
// (from the mapping file or from the open parameters, never both), walks
// the datasets the workspace offers with one query and cursor per table,
// and answers the host's constraints, properties and list queries.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"
#include "core/readerdirectives.h"
#include "core/readersettings.h"

#include "orx/iorxreader.h"
#include "arcobjects/rastertype.h"

#include "com/guid.h"
#include "com/ptr.h"
#include "com/types.h"
#include "com/unknown.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GeodbWorkspace;
class IGeodbCursor;
class IGeodbDataset;
class IGeodbTable;
class IGeodbUtilityCenter;
class IORXFeature;
class IORXLogFile;
class IORXMappingFile;
class IORXSession;

// The text a raster type without templates lists in their place.
inline constexpr const char* kNoTemplatesText = "No templates available for this raster type";

class GeodbReader final : public IORXReader {
public:
    GeodbReader(std::string formatTypeName, std::string keyword);
    ~GeodbReader() override;
    GeodbReader(const GeodbReader&) = delete;
    GeodbReader& operator=(const GeodbReader&) = delete;

    [[nodiscard]] uint32_t open(const char* datasetName, IORXStringArray& params) override;
    [[nodiscard]] uint32_t abort() override;
    [[nodiscard]] uint32_t close() override;
    [[nodiscard]] uint32_t getVersion() override { return 21; }
    [[nodiscard]] uint32_t read(IORXFeature& feature, uint32_t& endOfData) override;
    [[nodiscard]] uint32_t readOne(IORXFeature& feature, bool& endOfData);
    [[nodiscard]] uint32_t readSchema(IORXFeature& feature, uint32_t& endOfData) override;
    bool isWorkspaceKindSupported() override;
    // Non-zero on failure.
    [[nodiscard]] uint32_t setConstraints(IORXFeature& constraint) override;
    bool getProperties(const char* category, IORXStringArray& properties) override;
    int32_t queryOption(int32_t option) override;

    // Directive readers of the open (also called by the lazy open of
    // setConstraints).
    [[nodiscard]] uint32_t fetchReaderDirectives();
    [[nodiscard]] uint32_t parseReaderParameters(const IORXStringArray& params);
    [[nodiscard]] uint32_t fetchDefinitionLines();

    const wyn::ex::UString& displayName() const noexcept { return displayName_; }
    const GeodbReaderSettings& settings() const noexcept { return *settings_; }
    const ReaderOptions& options() const noexcept { return options_; }
    bool isOpened() const noexcept { return opened_; }
    GeodbWorkspace* workspace() const noexcept { return workspace_; }
    const ORXTValHashDictionary<std::string, std::string>& typeWhereClauses() const noexcept
    {
        return typeWhereClauses_;
    }

private:
    // The work of the host's calls; the calls above run it through the
    // host boundary's guard (geodbreaderentries.cpp).
    [[nodiscard]] uint32_t openUnguarded(const char* datasetName, IORXStringArray& params);
    [[nodiscard]] uint32_t abortUnguarded();
    [[nodiscard]] uint32_t closeUnguarded();
    [[nodiscard]] uint32_t readSchemaUnguarded(IORXFeature& feature, bool& endOfData);
    bool isWorkspaceKindSupportedUnguarded();
    [[nodiscard]] uint32_t setConstraintsUnguarded(IORXFeature& constraint);
    bool getPropertiesUnguarded(const char* category, IORXStringArray& properties);
    int32_t queryOptionUnguarded(int32_t option);
    // What a read that an exception stopped names: the table being read.
    std::string readingWhat() const;
    IORXLogFile* log() const;
    IORXMappingFile* mapping() const;
    ReaderDirectiveSource directiveSource() const;
    // "Esri Knowledge" for knowledge graphs, otherwise "Esri Geodatabase".
    wyn::ex::UString closingWord() const;

    // Open and connect.
    [[nodiscard]] uint32_t openReading(const char* datasetName, const IORXStringArray& params);
    [[nodiscard]] uint32_t connectToDataset(const char* datasetName, const IORXStringArray& params);
    [[nodiscard]] uint32_t ensureHostServices();
    [[nodiscard]] uint32_t fetchDatasetName(ORXObsoleteStringImp& name);
    [[nodiscard]] uint32_t processDefinitionLine(const IORXStringArray& line);
    uint32_t reportNoWorkspace();

    // Read paths.
    [[nodiscard]] uint32_t readFeatures(IORXFeature& feature, bool& endOfData);
    [[nodiscard]] uint32_t readMetadata(IORXFeature& feature, bool& endOfData);
    [[nodiscard]] uint32_t readNextTableFeature(bool& endOfData);
    [[nodiscard]] uint32_t readNextDifferenceTable(bool& endOfData);
    [[nodiscard]] uint32_t nextDatasetForReading();
    [[nodiscard]] uint32_t openTableCursor(IGeodbTable& table);
    [[nodiscard]] uint32_t openSelectCursor(bool& endOfData);
    [[nodiscard]] uint32_t subFieldText(IGeodbTable& table, SuperString& subFields);
    // What readDatasetSchemas asks each dataset for.
    enum class SchemaKind : uint8_t { Schema, Metadata, MetadataSchema };
    [[nodiscard]] uint32_t readDatasetSchemas(IORXFeature& feature, bool& endOfData, SchemaKind kind);
    [[nodiscard]] uint32_t readListedName(IORXFeature& feature, bool& endOfData);
    void deleteCurrentCursor();
    void deleteCurrentDataset();

    // Constraints.
    [[nodiscard]] uint32_t parseConstraintFeature(IORXFeature& constraint);

    // Raster type lists of the host's user interface.
    [[nodiscard]] uint32_t listRasterTypes();
    [[nodiscard]] uint32_t listRasterTemplates(const IORXStringArray& params);
    [[nodiscard]] uint32_t fetchRasterTypeNames();
    [[nodiscard]] uint32_t checkRasterTypeName(const wyn::ex::UString& name);

    std::string formatTypeName_;
    std::string keyword_;
    wyn::ex::UString displayName_;
    IORXSession* session_ = nullptr;
    GeodbWorkspace* workspace_ = nullptr;
    IGeodbDataset* currentDataset_ = nullptr;
    IGeodbCursor* currentCursor_ = nullptr;
    IGeodbUtilityCenter* utilityCenter_ = nullptr;
    // Where clause, archive clause, spatial search, read mode, retrieve
    // flags and the core attribute count.
    ReaderOptions options_;
    // Where clauses of the definition lines, in the escaped form.
    ORXTValHashDictionary<std::string, std::string> typeWhereClauses_;
    std::unique_ptr<GeodbReaderSettings> settings_;
    bool opened_ = false;
    bool aborted_ = false;
    bool uninitializeCom_ = false;
    int32_t firstFeatureAttributeCount_ = -1;
    std::vector<wyn::ex::UString> rasterTypeNames_;
    std::vector<wyn::ex::UString> rasterTemplateMessages_;
    com::Ptr<IUnknown> rasterTypeList_;
    bool listingMode_ = false;
};
