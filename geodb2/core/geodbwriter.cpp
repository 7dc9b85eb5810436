/*
 * Gives the host a geodatabase writer that goes only as far as the host services. The constructor
 * initialises COM and picks the display name by format; open takes the shared utility centre, gets
 * the session from the host, checks the ArcGIS release and then logs that there is no workspace
 * factory. Writing, the transaction calls and definition lines log that same message and fail,
 * while close succeeds without doing anything.
 */
#include "core/geodbwriter.h"

#include "core/geodbmessages.h"
#include "com/apartment.h"
#include "core/geodbentrypoints.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/geodbreader.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "orx/iorxlogfile.h"

namespace {

using wyn::ex::UString;

IORXLogFile* writerLog()
{
    return writerHostObjects().log;
}

} // namespace

GeodbWriter::GeodbWriter(std::string formatTypeName, std::string keyword)
    : formatTypeName_(std::move(formatTypeName)), keyword_(std::move(keyword)), displayName_("Esri Geodatabase")
{
    const HRESULT hr = CoInitialize(nullptr);
    // CoInitialize also succeeds with S_FALSE when the thread already has COM, and that call needs
    // its CoUninitialize too; a failed call must not get one.
    uninitializeCom_ = SUCCEEDED(hr);
    if (formatTypeName_ == kw::ESRI_KNOWLEDGE_GRAPH)
        displayName_ = UString("Esri Knowledge");
    else if (formatTypeName_ == kw::ESRI_MOBILE_GEODATABASE)
        displayName_ = UString("Esri Mobile Geodatabase");
}

GeodbWriter::~GeodbWriter()
{
    session_ = nullptr;  // the utility centre owns it
    if (utilityCenter_) {
        // COM objects have to go while COM is still initialised, so this comes before
        // CoUninitialize.
        utilityCenter_->releaseComObject();
        utilityCenter_->release();
        utilityCenter_ = nullptr;
    }
    if (uninitializeCom_)
        CoUninitialize();
}

uint32_t GeodbWriter::open(const char*)
{
    // A repeated open keeps the centre it has, so one addRef matches the one release in the
    // destructor. The centre also stays when getting the session fails, and the next open resumes
    // there.
    if (!utilityCenter_) {
        const HostObjects& host = writerHostObjects();
        createUtilityCenter(host.log, pluginServices(), host.extra);
        utilityCenter_ = utilityCenterInstance();
        utilityCenter_->addRef();
    }
    if (!session_ && getUtilityService(writerLog(), session_) != 0)
        return 1;
    checkArcGISPlatformVersion(writerLog());
    return reportNoWorkspace();
}

uint32_t GeodbWriter::reportNoWorkspace()
{
    return logNumberedMessage(writerLog(), kORXError, kNoWorkspaceFactory,
                              displayName_.getLossyConversion(wyn::ex::Encoding::System), "", "", "", "", "",
                              "", "");
}

uint32_t GeodbWriter::abort()
{
    rollBack_ = true;
    return close();
}

uint32_t GeodbWriter::close()
{
    // Nothing was opened, so nothing is committed or rolled back.
    return 0;
}

uint32_t GeodbWriter::write(IORXFeature&)
{
    reportNoWorkspace();
    // The answer is fixed at 1, whatever the logging call returned.
    return 1;
}

uint32_t GeodbWriter::startTransaction()
{
    reportNoWorkspace();
    return 1;
}

uint32_t GeodbWriter::commitTransaction()
{
    reportNoWorkspace();
    return 1;
}

uint32_t GeodbWriter::rollbackTransaction()
{
    reportNoWorkspace();
    return 1;
}

uint32_t GeodbWriter::addDefinitionLine(IORXStringArray&)
{
    reportNoWorkspace();
    return 1;
}
