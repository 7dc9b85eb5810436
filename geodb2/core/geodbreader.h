// The reader the host drives.  Its read paths need the workspace factory;
// until that is there, open gets as far as the host services and the
// release check and then reports 901656, and every read answers 1.
#pragma once

#include "orx/iorxreader.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class IGeodbUtilityCenter;
class IORXSession;

inline constexpr uint32_t kNoWorkspaceFactory = 901656;
inline constexpr uint32_t kReaderOpening = 901690;
inline constexpr uint32_t kReaderClosing = 901691;
inline constexpr uint32_t kReaderAborting = 901692;

class GeodbReader final : public IORXReader {
public:
    GeodbReader(std::string formatTypeName, std::string keyword);
    ~GeodbReader() override;

    uint32_t open(const char* datasetName, IORXStringArray& params) override;
    uint32_t abort() override;
    uint32_t close() override;
    uint32_t getVersion() override { return 21; }
    uint32_t read(IORXFeature& feature, uint32_t& endOfData) override;
    uint32_t readSchema(IORXFeature& feature, uint32_t& endOfData) override;

    const wyn::ex::UString& displayName() const { return displayName_; }

private:
    uint32_t connectToDataset();
    uint32_t reportNoWorkspace();
    // "Esri Knowledge" for knowledge graphs, otherwise "Esri Geodatabase".
    wyn::ex::UString closingName() const;

    std::string formatTypeName_;
    std::string keyword_;
    wyn::ex::UString displayName_;
    IORXSession* session_ = nullptr;
    IGeodbUtilityCenter* utilityCenter_ = nullptr;
    bool opened_ = false;
    bool aborted_ = false;
    bool uninitializeCom_ = false;
};
