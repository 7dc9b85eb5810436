#include "workspace/geodbsdeworkspace.h"

#include "core/comresult.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"

#include "arcobjects/workspace.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "orx/iorxlogfile.h"

#include <cctype>

namespace {

// A connection property as text; absent reads as empty.
std::string propertyText(IPropertySet* properties, const char16_t* name)
{
    com::Variant value, text;
    if (FAILED(properties->GetProperty(com::Bstr(name).get(), value.out())) || value.vt == VT_EMPTY)
        return {};
    com::check(text.changeType(VT_BSTR, &value));
    return SuperString(text.bstrVal).stdString();
}

}  // namespace

GeodbSDEWorkspace::GeodbSDEWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                                     IORXCoordSysManager* coordinateSystemService,
                                     const IORXString& formatTypeName, const IORXString& keyword,
                                     bool historicalConnection)
    : GeodbWorkspace(mappingFile, logFile, coordinateSystemService, formatTypeName, keyword),
      historicalConnection_(historicalConnection)
{
}

uint32_t GeodbSDEWorkspace::open(com::Ptr<IWorkspace> workspace)
{
    if (GeodbWorkspace::open(workspace) || !workspace)
        return 1;
    com::Ptr<IPropertySet> properties;
    const HRESULT hr = workspace->get_ConnectionProperties(&properties);
    if (FAILED(hr) || !properties)
        return logNumberedMessage(logFile_, kORXError, kAnnotationPropertyNotSet, "get",
                                  "ConnectionProperties", "IWorkspace", "Enterprise Geodatabase", "workspace",
                                  std::to_string(static_cast<int32_t>(FAILED(hr) ? hr : E_POINTER)),
                                  getComErrorText(workspace, IWorkspace::iid), "");
    // The engine offers no database-connection information: the DBMS kind
    // stays unknown (0), which leaves names as they are.
    userName_ = propertyText(properties, u"USER");
    versionName_ = propertyText(properties, u"VERSION");
    if (!historicalConnection_)
        qualifyVersionName(versionName_);
    return 0;
}

void GeodbSDEWorkspace::qualifyVersionName(std::string& name) const
{
    if (name.find('.') != std::string::npos)
        return;
    std::string owner = userName_;
    for (char& c : owner)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name = owner + "." + name;
}

uint32_t GeodbSDEWorkspace::reportMissingDataset(const IORXStringArray& names)
{
    logFile_->logMessageNumWithParams(kMissingDataset, names, kORXWarning);
    return 0;
}

uint32_t GeodbSDEWorkspace::readVersionList(IORXFeature&, uint32_t& endOfList)
{
    // The engine's enterprise workspace does not enumerate its versions yet.
    endOfList = 1;
    logNumberedMessage(logFile_, kORXWarning, kNoVersionList, "Enterprise");
    return 0;
}

uint32_t GeodbSDEWorkspace::readHistoricalVersionList(IORXFeature&, uint32_t& endOfList)
{
    endOfList = 1;
    logNumberedMessage(logFile_, kORXWarning, kNoHistoricalVersionList, "Enterprise");
    return 0;
}

uint32_t GeodbSDEWorkspace::nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion)
{
    dataset = nullptr;
    companion = nullptr;
    return 1;
}
