#include "core/geodbreader.h"

#include "com/apartment.h"
#include "core/geodbentrypoints.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "orx/iorxlogfile.h"

namespace {

using wyn::ex::UString;

IORXLogFile* readerLog()
{
    return readerHostObjects().log;
}

void logWithName(uint32_t number, int32_t severity, const UString& name)
{
    logNumberedMessageU(readerLog(), severity, number, name, UString(), UString(), UString(), UString(),
                        UString(), UString(), UString());
}

} // namespace

GeodbReader::GeodbReader(std::string formatTypeName, std::string keyword)
    : formatTypeName_(std::move(formatTypeName)), keyword_(std::move(keyword)), displayName_("Esri Geodatabase")
{
    const HRESULT hr = CoInitialize(nullptr);
    uninitializeCom_ = SUCCEEDED(hr);
    if (formatTypeName_ == kw::ESRI_KNOWLEDGE_GRAPH)
        displayName_ = UString("Esri Knowledge");
    else if (formatTypeName_ == kw::ESRI_MOBILE_GEODATABASE)
        displayName_ = UString("Esri Mobile Geodatabase");
}

GeodbReader::~GeodbReader()
{
    session_ = nullptr;  // the utility centre owns it
    if (utilityCenter_) {
        utilityCenter_->releaseComObject();
        utilityCenter_->release();
        utilityCenter_ = nullptr;
    }
    if (uninitializeCom_)
        CoUninitialize();
}

uint32_t GeodbReader::open(const char*, IORXStringArray&)
{
    if (opened_)
        return 0;
    return connectToDataset() == 0 ? 0 : 1;
}

uint32_t GeodbReader::connectToDataset()
{
    logWithName(kReaderOpening, kORXInform, displayName_);
    if (!utilityCenter_) {
        const HostObjects& host = readerHostObjects();
        createUtilityCenter(host.log, pluginServices(), host.extra);
        utilityCenter_ = utilityCenterInstance();
        utilityCenter_->addRef();
    }
    if (!session_ && getUtilityService(readerLog(), session_) != 0)
        return 1;
    checkArcGISPlatformVersion(readerLog());
    return reportNoWorkspace();
}

uint32_t GeodbReader::reportNoWorkspace()
{
    return logNumberedMessageU(readerLog(), kORXError, kNoWorkspaceFactory, displayName_, UString(), UString(),
                               UString(), UString(), UString(), UString(), UString());
}

UString GeodbReader::closingName() const
{
    return UString(formatTypeName_ == kw::ESRI_KNOWLEDGE_GRAPH ? "Esri Knowledge" : "Esri Geodatabase");
}

uint32_t GeodbReader::abort()
{
    logWithName(kReaderAborting, kORXWarning, closingName());
    aborted_ = true;
    close();
    return 0;
}

uint32_t GeodbReader::close()
{
    logWithName(kReaderClosing, kORXInform, closingName());
    return 0;
}

uint32_t GeodbReader::read(IORXFeature&, uint32_t& endOfData)
{
    endOfData = 0;
    reportNoWorkspace();
    return 1;
}

uint32_t GeodbReader::readSchema(IORXFeature&, uint32_t& endOfData)
{
    endOfData = 0;
    reportNoWorkspace();
    return 1;
}
