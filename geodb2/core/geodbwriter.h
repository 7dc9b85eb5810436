// The writer the host drives.  Its write paths need the workspace factory;
// until that is there, open gets as far as the host services and the
// release check and then reports 901656, and every write answers 1.
#pragma once

#include "core/geodbmessages.h"
#include "orx/iorxwriter.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <string>

class IGeodbUtilityCenter;
class IORXSession;

class GeodbWriter final : public IORXWriter {
public:
    GeodbWriter(std::string formatTypeName, std::string keyword);
    ~GeodbWriter() override;

    uint32_t open(const char* datasetName) override;
    uint32_t abort() override;
    uint32_t close() override;
    uint32_t getVersion() override { return 21; }
    uint32_t write(IORXFeature& feature) override;
    uint32_t operation7() override { return 0; }
    uint32_t startTransaction() override;
    uint32_t commitTransaction() override;
    uint32_t rollbackTransaction() override;
    uint32_t addDefinitionLine(IORXStringArray& line) override;

    const wyn::ex::UString& displayName() const { return displayName_; }

private:
    uint32_t reportNoWorkspace();

    std::string formatTypeName_;
    std::string keyword_;
    wyn::ex::UString displayName_;
    IORXSession* session_ = nullptr;
    IGeodbUtilityCenter* utilityCenter_ = nullptr;
    bool rollBack_ = false;
    bool uninitializeCom_ = false;
};
