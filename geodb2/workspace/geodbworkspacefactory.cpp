/*
 * Opens, creates and overwrites geodatabases through the Esri workspace factories and hands out a
 * workspace object for each successful open. openWorkspace makes the Esri factories, settles the
 * format type, fills a property set and passes both to the method for that kind. Local writers
 * first check that no open reader uses the target, then delete an old geodatabase if asked, and
 * create one when the open says it is missing. One shared factory object serves all the opens:
 * successes are counted, release counts them down, and the last one destroys the factory unless it
 * is pinned.
 */
#include "workspace/geodbworkspacefactory.h"
#include "workspace/geodbopenrequest.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/status.h"
#include "workspace/geodbknowledgegraphworkspace.h"
#include "workspace/geodblocalworkspace.h"

#include "core/commonsettings.h"
#include "core/comobject.h"
#include "core/geodbyesvalue.h"
#include "core/geodbformattypes.h"
#include "core/geodbpathfunctions.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/gpgeoprocessor.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxstring.h"
#include "win/filesystem.h"

#include <cctype>
#include <initializer_list>

namespace {

constexpr const char* kSource = "geodbworkspacefactory";
constexpr DWORD kAllContexts = 0x17;

// The shared object handed out by instance. destroy clears the pointer before tearDown deletes the
// object, so the next call of instance makes a new one.
GeodbWorkspaceFactory* theFactory = nullptr;

// The Win32 answers for a file or folder that is not there.
constexpr uint32_t kWin32FileNotFound = 2;
constexpr uint32_t kWin32PathNotFound = 3;
// The macro wraps a Win32 code in an HRESULT, so 2 becomes 0x80070002 and 3 becomes 0x80070003,
// the form in which Open can report them.
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(kWin32FileNotFound);
constexpr HRESULT kPathNotFound = HRESULT_FROM_WIN32(kWin32PathNotFound);
// The mobile factory's answer for a database file it cannot find.
constexpr HRESULT kMobileDatabaseMissing = static_cast<HRESULT>(0x8005023Au);
// What some factories answer for a geodatabase they cannot find at all.
constexpr HRESULT kNotFoundAtAll = static_cast<HRESULT>(0xFFFFFFFFu);

// The results of a writer's open that mean the geodatabase is not there yet.
// The personal factory answers the refused-login code for a missing file.
constexpr HRESULT kFileCreationResults[] = {E_FAIL, kFileNotFound, kPathNotFound, kNotFoundAtAll};
// E_FAIL is missing here on purpose of the lookup: for a personal geodatabase it is reported as a
// failed open, whereas for the file and mobile kinds it leads to creation.
constexpr HRESULT kPersonalCreationResults[] = {fdo::E_LOGIN_FAILED};
constexpr HRESULT kMobileCreationResults[] = {E_FAIL, kFileNotFound, kPathNotFound, kMobileDatabaseMissing,
                                              kNotFoundAtAll};
// The path names no geodatabase the factory can open.
constexpr HRESULT kRefusedResults[] = {fdo::E_NOT_A_GEODATABASE, fdo::E_BAD_STORE};

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// RemoveDirectoryW removes empty folders only, so the content must be gone before the call. A
// false result therefore also tells that something was left inside.
bool removeFolder(const std::string& path)
{
    const wyn::ex::UString wide =
        wyn::ex::UString::lossyFrom(path, wyn::ex::Encoding(wyn::ex::Encoding::System));
    return RemoveDirectoryW(reinterpret_cast<LPCWSTR>(wide.data())) != 0;
}

}  // namespace

// The text of a property, empty when it is missing.
std::string GeodbWorkspaceFactory::propertyText(const com::Ptr<IPropertySet>& properties,
                                                const char16_t* name)
{
    // The value is converted to a string, so a property of another type that converts, such as a
    // number, can be read as well. One that does not convert gives the same empty text as a
    // missing one.
    com::Variant value, text;
    if (FAILED(properties->GetProperty(com::Bstr(name).get(), value.out())) ||
        FAILED(text.changeType(VT_BSTR, &value)))
        return {};
    return SuperString(text.bstrVal).stdString();
}

// The log file counts on the first call only; while the shared object lives, later callers get it
// with the log file it was made with.
GeodbWorkspaceFactory* GeodbWorkspaceFactory::instance(IORXLogFile* logFile)
{
    if (!theFactory)
        theFactory = new GeodbWorkspaceFactory(logFile);
    return theFactory;
}

// Unlike instance, this creates nothing: the result is null before the first instance call and
// after a tear-down.
GeodbWorkspaceFactory* GeodbWorkspaceFactory::existingInstance() noexcept
{
    return theFactory;
}

GeodbWorkspaceFactory::GeodbWorkspaceFactory(IORXLogFile* logFile)
    : logFile_(logFile), connectionCache_(orxHashString, 16, orxEqualString),
      productWord_(wyn::ex::UString("Esri Geodatabase"))
{
}

GeodbWorkspaceFactory::~GeodbWorkspaceFactory() = default;

// Lets go of the Esri factories and the cached state but does not free the object; tearDown does
// both. The shared pointer is cleared only if it points to this object.
void GeodbWorkspaceFactory::destroy()
{
    enterpriseFactory_ = nullptr;
    personalFactory_ = nullptr;
    fileFactory_ = nullptr;
    knowledgeGraphFactory_ = nullptr;
    if (theFactory == this)
        theFactory = nullptr;
    productWord_ = wyn::ex::UString();
    connectionCache_.clear();
    mobileFactory_ = nullptr;
}

// The pointer is passed by value, so the caller's copy dangles afterwards and must not be used
// again. Null is accepted, which lets destroyForTesting run without a factory.
void GeodbWorkspaceFactory::tearDown(GeodbWorkspaceFactory* factory)
{
    if (!factory)
        return;
    factory->destroy();
    delete factory;
}

void GeodbWorkspaceFactory::destroyForTesting()
{
    tearDown(theFactory);
}

// Called at the start of every openWorkspace, so the pointers are renewed each time. Apart from
// the enterprise factory, a missing one matters only when its own kind is requested, and
// openByKind reports it then.
void GeodbWorkspaceFactory::createEsriFactories()
{
    fileFactory_ = createRunningObject<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    enterpriseFactory_ = createRunningObject<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
    knowledgeGraphFactory_ = createRunningObject<IWorkspaceFactory>(CLSID_KnowledgeGraphWorkspaceFactory);
    mobileFactory_ = createRunningObject<IWorkspaceFactory>(CLSID_SqliteWorkspaceFactory);
}

// On success workspace points to the open workspace and the caller owes one call of release. On
// failure workspace is null and the factory itself may have been deleted, so the caller must not
// rely on its factory pointer after a nonzero return.
uint32_t GeodbWorkspaceFactory::openWorkspace(GeodbWorkspaceFactory* factory, IORXMappingFile* mappingFile,
                                              IORXCoordSysManager* hostObject,
                                              const IORXString& formatTypeName, const IORXString& keyword,
                                              const IORXString& datasetName,
                                              const IORXStringArray* openParameters,
                                              GeodbCommonSettings& settings, GeodbWorkspace*& workspace)
{
    workspace = nullptr;
    if (!factory)
        return 1;
    const std::string name(datasetName.data(), datasetName.length());
    OpenRequest request{mappingFile,    hostObject, formatTypeName, keyword,
                        openParameters, settings,   workspace,      name};

    factory->createEsriFactories();
    // Tested before the kind of geodatabase is known, so a file or mobile geodatabase is not
    // opened either when this factory is missing.
    if (!factory->enterpriseFactory_) {
        // Without it the Esri runtime is taken to be unusable.
        logNumberedMessage(factory->logFile_, kORXError, kNoEnterpriseFactory);
        tearDown(factory);
        return 1;
    }

    const auto type = static_cast<GeodbFormatType>(
        workspaceTypeOf(static_cast<uint32_t>(formatTypeFromName(formatTypeName.data())), name));
    // Must be set before the open methods run: openByKind and deleteExistingGeodatabase choose
    // their branch from the format type in the request's settings.
    settings.formatType = type;
    factory->productWord_ = wyn::ex::UString(productDisplayName(type));

    com::Ptr<IPropertySet> properties = createRunningObject<IPropertySet>(CLSID_PropertySet);
    const WorkspaceCategory category = workspaceCategory(type);
    uint32_t status = 0;
    if (category == kWorkspaceEnterprise) {
        status = factory->openEnterpriseGeodatabase(properties, request);
    } else if (category == kWorkspaceKnowledgeGraph) {
        if (!properties)
            throw com::ComError(E_POINTER);
        status = factory->knowledgeGraphProperties(
            mappingFile, std::string(keyword.data(), keyword.length()),
            std::string(formatTypeName.data(), formatTypeName.length()), properties);
    } else {
        // Only a writer's name is given the extension of its kind. A reader has to find what
        // exists, so its name is used as it was written.
        const std::string path =
            request.isWriter() ? fixDatasetExtension(static_cast<uint32_t>(category), name) : name;
        SuperString text(path);
        com::Variant value(std::u16string_view(com::bstrView(text.bstr())));
        com::check(properties->SetProperty(com::Bstr(u"DATABASE").get(), value));
    }
    // The enterprise branch has already done its open above. For the other kinds only the
    // properties are ready at this point, and the open itself follows here.
    if (status == 0 && category != kWorkspaceEnterprise)
        status = factory->openByKind(properties, request);

    if (status == 0) {
        // Counted only after a complete success, so that release, called once for each opened
        // workspace, brings the count back to zero.
        ++factory->referenceCount_;
        return 0;
    }
    delete workspace;
    workspace = nullptr;
    // The factory goes only if no earlier open still depends on it. After one successful open the
    // count is 1, so a second open that fails leaves the factory and the first workspace alone.
    if (factory->referenceCount_ < 1 && !factory->pinned_)
        tearDown(factory);
    return 1;
}

void GeodbWorkspaceFactory::release(GeodbWorkspaceFactory* factory, GeodbWorkspace*& workspace)
{
    // The entry is found by the workspace's address, so it is erased before the pointer is deleted
    // and cleared. A leftover entry would keep writers away from a dataset nobody reads any more.
    if (factory)
        std::erase_if(factory->readerDatasets_, [&](const auto& open) { return open.first == workspace; });
    delete workspace;
    workspace = nullptr;
    if (!factory)
        return;
    --factory->referenceCount_;
    // With two open workspaces the first release takes the count from 2 to 1 and the factory
    // stays; the second takes it to 0 and destroys it, unless pinned_ is set.
    if (factory->referenceCount_ < 1 && !factory->pinned_)
        tearDown(factory);
}

// Picks the open method from the format type and turns a missing Esri factory into an error
// message for that kind. Enterprise geodatabases do not come through here, so that category would
// end in the default branch.
uint32_t GeodbWorkspaceFactory::openByKind(com::Ptr<IPropertySet> properties, OpenRequest& request)
{
    warnProCompatibilityRequired(request.mappingFile, logFile_, productWord_);
    uint32_t status = 0;
    switch (workspaceCategory(request.settings.formatType)) {
    case kWorkspacePersonal:
        status = personalFactory_ ? openLocalGeodatabase(properties, request, kWorkspacePersonal)
                                  : logNumberedMessage(logFile_, kORXError, kNoPersonalFactory);
        break;
    case kWorkspaceFile:
        status = fileFactory_ ? openLocalGeodatabase(properties, request, kWorkspaceFile)
                              : logNumberedMessage(logFile_, kORXError, kNoFileFactory);
        break;
    case kWorkspaceKnowledgeGraph:
        status = knowledgeGraphFactory_ ? openKnowledgeGraph(properties, request)
                                        : logNumberedMessage(logFile_, kORXError, kNoKnowledgeGraphFactory);
        break;
    case kWorkspaceMobile: {
        // Mobile geodatabases need ArcGIS Pro 2.7 or later when Pro runs.
        const ArcGISVersion oldest(2, 7, 0);
        // The release is compared only when ArcGIS Pro is the product: Pro 2.6 is refused and
        // 2.7.0 is accepted. A release that is too old gives the same message as a missing
        // factory.
        const bool tooOld =
            request.settings.productIsArcGISPro && request.settings.arcObjectsRelease < oldest;
        status = mobileFactory_ && !tooOld ? openLocalGeodatabase(properties, request, kWorkspaceMobile)
                                           : logNumberedMessage(logFile_, kORXError, kNoMobileFactory);
        break;
    }
    default: status = logNumberedMessage(logFile_, kORXError, kUnknownWorkspaceCategory); break;
    }
    return status;
}

// Shared by the personal, file and mobile kinds, which differ in factory, in wording and in the
// results that mean a geodatabase is missing. A reader only opens; a writer may also delete before
// the open and create after it.
uint32_t GeodbWorkspaceFactory::openLocalGeodatabase(com::Ptr<IPropertySet> properties, OpenRequest& request,
                                                     uint32_t category)
{
    const char* kindWord = category == kWorkspacePersonal ? "Personal"
                           : category == kWorkspaceMobile ? "Mobile"
                                                          : "File";
    com::Ptr<IWorkspaceFactory> esriFactory = category == kWorkspacePersonal ? personalFactory_
                                              : category == kWorkspaceMobile ? mobileFactory_
                                                                             : fileFactory_;
    auto createsOn = [category](HRESULT hr) {
        return category == kWorkspacePersonal ? isOneOf(hr, kPersonalCreationResults)
               : category == kWorkspaceMobile ? isOneOf(hr, kMobileCreationResults)
                                              : isOneOf(hr, kFileCreationResults);
    };

    const std::string path = propertyText(properties, u"DATABASE");
    if (request.isWriter()) {
        // The order matters: a deletion cannot be undone, so the target is compared with the open
        // readers first. After a deletion the Open below fails with a not-found result, and that
        // leads on to creation.
        if (const uint32_t status = refuseReadersDataset(path))
            return status;
        if (const uint32_t status = deleteExistingGeodatabase(properties, request))
            return status;
    }

    request.workspace = nullptr;
    com::Ptr<IWorkspace> esriWorkspace;
    const HRESULT hr = esriFactory->Open(properties, 0, &esriWorkspace);
    // The same result can mean two things: E_FAIL from the file factory makes a writer create the
    // geodatabase but is an error for a reader. A success without a workspace object falls through
    // to the error branch too.
    if (request.isWriter() && createsOn(hr)) {
        if (createGeodatabase(properties, esriFactory, kindWord, request, esriWorkspace))
            return 1;
    } else if (SUCCEEDED(hr) && esriWorkspace) {
        const std::string release = recordGeodatabaseRelease(esriWorkspace, request.settings);
        logOpenedGeodatabase(properties, kindWord, release);
    } else {
        if (isOneOf(hr, kRefusedResults))
            return logNumberedMessage(logFile_, kORXError, kGeodatabaseRefused, path);
        return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotOpened, kindWord, path, hresultText(hr),
                                  getComErrorText(esriFactory, IWorkspaceFactory::iid));
    }

    GeodbWorkspace* workspace = makeLocalWorkspace(category, request);
    // request.workspace is still null here. If the open fails the object is deleted on the spot,
    // and the clean-up in openWorkspace then finds no pointer to delete a second time.
    if (workspace->open(esriWorkspace)) {
        delete workspace;
        return 1;
    }
    request.workspace = workspace;
    // Only readers are recorded, since the list exists to keep writers off their sources. The path
    // is the one read from the property set, the same text a writer's target is taken from.
    if (!request.isWriter())
        readerDatasets_.emplace_back(workspace, path);
    return 0;
}

// Looks through the local datasets that openLocalGeodatabase recorded for readers. release removes
// an entry, so a source may be written to once its reader has been closed.
uint32_t GeodbWorkspaceFactory::refuseReadersDataset(const std::string& target)
{
    // Writing onto what is being read would read its own rows back, and an
    // overwrite would delete the source.
    for (const auto& [workspace, source] : readerDatasets_)
        if (pathsShareFiles(target, source))
            return logNumberedMessage(logFile_, kORXError, kTargetIsSourceBeingRead, target, source);
    return 0;
}

// The caller owns the new object, which is not yet open. A category that is neither personal nor
// mobile gives the file-based workspace.
GeodbWorkspace* GeodbWorkspaceFactory::makeLocalWorkspace(uint32_t category, OpenRequest& request)
{
    if (category == kWorkspacePersonal)
        return new GeodbMDBWorkspace(request.mappingFile, logFile_, request.hostObject,
                                     request.formatTypeName, request.keyword);
    if (category == kWorkspaceMobile)
        return new GeodbMobileWorkspace(request.mappingFile, logFile_, request.hostObject,
                                        request.formatTypeName, request.keyword);
    return new GeodbFileBasedWorkspace(request.mappingFile, logFile_, request.hostObject,
                                       request.formatTypeName, request.keyword);
}

uint32_t GeodbWorkspaceFactory::openKnowledgeGraph(com::Ptr<IPropertySet> properties, OpenRequest& request)
{
    request.workspace = nullptr;
    // Read before USER and PASSWORD are removed from the property set below, because the portal
    // sign-in needs them.
    const KnowledgeGraphCredentials credentials = readKnowledgeGraphProperties(properties);
    if (signInToPortal(credentials))
        return 1;
    // The credentials served the portal only: the service gets its address.
    (void)noteComResult(properties->RemoveProperty(com::Bstr(u"USER").get()), logFile_);
    (void)noteComResult(properties->RemoveProperty(com::Bstr(u"PASSWORD").get()), logFile_);
    com::Ptr<IWorkspace> esriWorkspace;
    // The address is logged without its user part, so that a name or password written into it does
    // not reach the log.
    if (FAILED(knowledgeGraphFactory_->Open(properties, 0, &esriWorkspace)) || !esriWorkspace)
        return logNumberedMessage(logFile_, kORXError, kKnowledgeGraphNotOpened,
                                  addressWithoutUserInfo(credentials.url));
    auto* workspace = new GeodbKnowledgeGraphWorkspace(request.mappingFile, logFile_, request.hostObject,
                                                       request.formatTypeName, request.keyword);
    if (workspace->open(esriWorkspace)) {
        delete workspace;
        return 1;
    }
    // A pinned factory outlives its last workspace: neither release nor a failed open tears it
    // down when the count reaches zero. destroyForTesting does not look at the flag.
    if (request.settings.persistentConnection)
        pinned_ = true;
    request.workspace = workspace;
    return 0;
}

std::string GeodbWorkspaceFactory::recordGeodatabaseRelease(com::Ptr<IWorkspace> workspace,
                                                            GeodbCommonSettings& settings)
{
    // These zeros stand when the workspace does not offer IGeodatabaseRelease, and the release
    // text is then "0.0".
    uint32_t major = 0;
    uint32_t minor = 0;
    com::Ptr<IGeodatabaseRelease> release(workspace);
    if (release) {
        LONG esriMajor = 0;
        LONG esriMinor = 0;
        // A release that cannot be read is release 0.0, which no check accepts.
        (void)release->get_MajorVersion(&esriMajor);
        (void)release->get_MinorVersion(&esriMinor);
        // Geodatabase major version 3 is release 10.
        const int64_t releaseMajor = int64_t(esriMajor) + 7;
        // Esri's major version 3 with minor version 1 becomes 10 and 1, so the text is "10.1". The
        // sum is formed in 64 bits so that adding 7 cannot overflow a LONG, and a result of zero
        // or less is stored as 0.
        major = releaseMajor > 0 && releaseMajor <= UINT32_MAX ? static_cast<uint32_t>(releaseMajor) : 0;
        minor = esriMinor > 0 ? static_cast<uint32_t>(esriMinor) : 0;
    }
    settings.releaseMajor = major;
    settings.releaseMinor = minor;
    settings.releaseText = std::to_string(major) + "." + std::to_string(minor);
    return settings.releaseText;
}

void GeodbWorkspaceFactory::logOpenedGeodatabase(com::Ptr<IPropertySet> properties, const char* kindWord,
                                                 const std::string& releaseText)
{
    // Taken from the property set and not from the request, so a writer's log shows the name with
    // the extension that fixDatasetExtension gave it.
    const std::string path = propertyText(properties, u"DATABASE");
    logNumberedMessage(logFile_, kORXInform, kGeodatabaseOpened, kindWord, path);
    logNumberedMessage(logFile_, kORXInform, kGeodatabaseRelease, kindWord, releaseText);
}

// Returns 0 when there is nothing to do as well as after a deletion: a template is named,
// overwriting is not asked for, or no geodatabase lies at the path. Only a failed or refused
// deletion stops the writer.
uint32_t GeodbWorkspaceFactory::deleteExistingGeodatabase(com::Ptr<IPropertySet> properties,
                                                          OpenRequest& request)
{
    const std::string path = propertyText(properties, u"DATABASE");
    bool present = false;
    if (!request.directive("_DATASET_TEMPLATE", present).empty())
        return 0;
    const std::string overwrite = request.directive("_OVERWRITE_GEODB", present);
    if (!gdbStringHoldsYesValue(overwrite))
        return 0;
    uint32_t status = 0;
    switch (workspaceCategory(request.settings.formatType)) {
    // Personal and mobile geodatabases are single files, so a file test comes first. A file
    // geodatabase is a folder, and deleteFileGeodatabase makes its own test for that.
    case kWorkspacePersonal:
        if (isExistingFile(path))
            status = deletePersonalGeodatabase(path);
        break;
    case kWorkspaceMobile:
        if (isExistingFile(path))
            status = deleteMobileGeodatabase(path);
        break;
    default: status = deleteFileGeodatabase(path); break;
    }
    return failedAsOne(status);
}

bool GeodbWorkspaceFactory::isGeodatabase(com::Ptr<IWorkspaceFactory> esriFactory, const std::string& path)
{
    // The factory must both recognise the path and be able to open it: a
    // file that only carries the extension is not a geodatabase.
    VARIANT_BOOL answer = VARIANT_FALSE;
    SuperString text(path);
    if (!esriFactory || FAILED(esriFactory->IsWorkspace(text.bstr(), &answer)) || answer != VARIANT_TRUE)
        return false;
    // The workspace opened for this test is let go when the method returns, before the caller
    // starts to delete. A null factory gives false, so nothing is deleted when the kind cannot be
    // checked.
    com::Ptr<IWorkspace> opened;
    return SUCCEEDED(esriFactory->OpenFromFile(text.bstr(), 0, &opened)) && opened;
}

uint32_t GeodbWorkspaceFactory::reportDeletion(bool removed, const char* kindWord, const std::string& path)
{
    if (!removed)
        return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotDeleted, kindWord, path);
    logNumberedMessage(logFile_, kORXInform, kGeodatabaseDeleted, kindWord, path);
    return 0;
}

// Logs two errors, first the reason and then the numbered message that a failed deletion gives as
// well. The returned status makes the writer's open fail instead of writing into what is there.
uint32_t GeodbWorkspaceFactory::refuseToDelete(const char* kindWord, const std::string& path)
{
    // Overwriting deletes only what the factory of the kind recognises as a
    // geodatabase; anything else at the path is the user's and stays.
    const std::string line = "The " + lowerAscii(kindWord) + " geodatabase " + path +
                             " is not overwritten: the path holds no geodatabase of that kind.";
    if (logFile_)
        logFile_->logMessageString(line.c_str(), kORXError);
    return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotDeleted, kindWord, path);
}

// A missing folder counts as success, since there is nothing to overwrite. Deletion needs two
// conditions: no lock file may be held, and the file factory must be able to open the folder as a
// geodatabase.
uint32_t GeodbWorkspaceFactory::deleteFileGeodatabase(const std::string& path)
{
    if (!directoryExists(path))
        return 0;
    // A lock counts while a live process holds it: one left by a writer that
    // died can be deleted, and is.
    std::vector<std::string> locks;
    listDirectoryEntries(".lock", path, locks, true);
    for (const std::string& lock : locks)
        if (!removeFileIfPresent(lock))
            return logNumberedMessage(logFile_, kORXError, kGeodatabaseInUse, path);
    if (!isGeodatabase(fileFactory_, path))
        return refuseToDelete("File", path);
    // The outcome of this call is not looked at here. If it leaves anything inside, the folder is
    // not empty, removeFolder fails and the deletion is reported as failed.
    deleteDirectoryTree(path);
    return reportDeletion(removeFolder(path), "File", path);
}

uint32_t GeodbWorkspaceFactory::deletePersonalGeodatabase(const std::string& path)
{
    // The lock file lies beside the database under the same base name: for C:\data\roads.mdb it is
    // C:\data\roads.ldb. One that exists but cannot be removed ends the deletion before the
    // database is touched.
    const std::string lock = parentDirectoryPath(path, true) + pathWithoutExtension(path) + ".ldb";
    if (isExistingFile(lock) && !removeFileIfPresent(lock))
        return logNumberedMessage(logFile_, kORXError, kLockFileNotDeleted, lock);
    if (!isGeodatabase(personalFactory_, path))
        return refuseToDelete("Personal", path);
    return reportDeletion(removeFileIfPresent(path), "Personal", path);
}

uint32_t GeodbWorkspaceFactory::deleteMobileGeodatabase(const std::string& path)
{
    if (!isGeodatabase(mobileFactory_, path))
        return refuseToDelete("Mobile", path);
    return reportDeletion(removeFileIfPresent(path), "Mobile", path);
}

// There are two ways to create. The current version is made by the Esri factory, which returns a
// name object that is then opened; another version needs a geoprocessing tool, after which the
// geodatabase is opened from the same properties. Both end with created set and the release
// recorded in the settings.
uint32_t GeodbWorkspaceFactory::createGeodatabase(com::Ptr<IPropertySet> properties,
                                                  com::Ptr<IWorkspaceFactory> esriFactory,
                                                  const char* kindWord, OpenRequest& request,
                                                  com::Ptr<IWorkspace>& created)
{
    created = nullptr;
    const std::string path = propertyText(properties, u"DATABASE");
    // A name without a folder is made in the current folder.
    std::string folder = parentDirectoryPath(path, true);
    if (folder.empty())
        folder = ".\\";
    const std::string kind = kindWord;
    // The factory adds the extension of its kind; a name whose extension is
    // written in other letters keeps it, so that the geodatabase is made
    // under the name asked for.
    const std::string extension = fileExtension(path);
    // For roads.gdb the lower-case copy equals the extension, so the name is passed as roads. For
    // roads.GDB the two differ and the name is passed with its extension.
    const std::string name =
        lowerAscii(extension) == extension ? pathWithoutExtension(path) : normalizedPath(path);
    const char* tool = kind == "File"       ? "CreateFileGDB_management"
                       : kind == "Personal" ? "CreatePersonalGDB_management"
                       : kind == "Mobile"   ? "CreateMobileGDB_management"
                                            : nullptr;
    bool present = false;
    std::string version = request.directive("_REQUESTED_GEODATABASE_VERSION", present);
    // Without the directive the geodatabase gets the current version and no tool runs. The
    // comparison below is exact, so a value such as 10.0, or CURRENT in other letters, goes to the
    // tool.
    if (!present)
        version = "CURRENT";

    if (tool && version != "CURRENT") {
        if (runGeoprocessingTool(tool, folder, normalizedPath(path), version))
            return 1;
        const HRESULT hr = esriFactory->Open(properties, 0, &created);
        // A success code without an object is reported as E_POINTER, because the message would
        // otherwise show a success code as the reason for a failure.
        if (FAILED(hr) || !created)
            return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotOpened, kindWord, path,
                                      hresultText(FAILED(hr) ? hr : E_POINTER),
                                      getComErrorText(esriFactory, IWorkspaceFactory::iid));
    } else {
        SuperString folderText(folder), nameText(name);
        com::Ptr<IWorkspaceName> workspaceName;
        HRESULT hr = esriFactory->Create(folderText.bstr(), nameText.bstr(), nullptr, 0, &workspaceName);
        if (FAILED(hr) || !workspaceName) {
            const HRESULT reported = FAILED(hr) ? hr : E_POINTER;
            const std::string error = getComErrorText(esriFactory, IWorkspaceFactory::iid);
            if (kind == "Mobile")
                return logNumberedMessage(logFile_, kORXError, kMobileNotCreated, path, hresultText(reported),
                                          error);
            return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotCreated, kindWord, path,
                                      hresultText(reported), error);
        }
        // Create returns only a name for the new geodatabase. Its IName interface is needed to
        // open it and reach the workspace itself.
        com::Ptr<IName> nameObject(workspaceName);
        com::Ptr<IUnknown> opened;
        hr = nameObject->Open(&opened);
        if (FAILED(hr) || !opened)
            return logNumberedMessage(logFile_, kORXError, kCreatedNotOpened,
                                      hresultText(FAILED(hr) ? hr : E_POINTER),
                                      getComErrorText(esriFactory, IWorkspaceFactory::iid));
        created = opened;
    }
    // The object opened through the name arrives as IUnknown, and this stops one that yielded no
    // IWorkspace before the release is read from it.
    if (!created)
        throw com::ComError(E_POINTER);
    const std::string release = recordGeodatabaseRelease(created, request.settings);
    logNumberedMessage(logFile_, kORXInform, kGeodatabaseCreated, release, kindWord, path);
    return 0;
}

// Runs one creation tool with folder, file name and version and returns 0 only if Execute
// succeeds. It opens nothing; createGeodatabase does that afterwards.
uint32_t GeodbWorkspaceFactory::runGeoprocessingTool(const char* toolName, const std::string& folder,
                                                     const std::string& fileName, const std::string& version)
{
    IORXSession* session = nullptr;
    if (getUtilityService(logFile_, session) || !session)
        return 1;
    const std::string oem = readOemApplicationVersion(session);
    // Only the leading digits count: "10.8" gives 10 and passes, "9.3" gives 9 and is refused, and
    // text that starts with no digit is refused as well. Nine digits give at most 999999999, which
    // fits an unsigned long of 32 bits, so stoul cannot throw.
    std::size_t digits = 0;
    while (digits < oem.size() && std::isdigit(static_cast<unsigned char>(oem[digits])))
        ++digits;
    // At most nine digits: a longer run is no release number either.
    if (digits == 0 || digits > 9 || std::stoul(oem.substr(0, digits)) < 10)
        return logNumberedMessageU(
            logFile_, kORXError, kOemVersionTooOld, productWord_,
            wyn::ex::UString::lossyFrom(oem, wyn::ex::Encoding(wyn::ex::Encoding::System)));

    com::Ptr<IUnknown> object;
    com::Ptr<IVariantArray> parameters;
    // If creation, OleRun or the interface query fails, parameters stays null, so the single test
    // below covers all three steps.
    if (SUCCEEDED(CoCreateInstance(CLSID_VarArray, nullptr, kAllContexts, IUnknown::iid,
                                   reinterpret_cast<void**>(&object))) &&
        object && SUCCEEDED(OleRun(object)))
        object.QueryInterface(IVariantArray::iid, &parameters);
    if (!parameters) {
        logErrorWithLocation(logFile_, kNullPointerMessage, kSource, __LINE__);
        return 1;
    }
    // The tool takes its arguments by position, so the order of folder, name and version must not
    // change.
    for (const std::string* text : {&folder, &fileName, &version}) {
        SuperString value(*text);
        noteComResult(parameters->Add(com::Variant(std::u16string_view(com::bstrView(value.bstr())))),
                      logFile_);
    }

    com::Ptr<IGeoProcessor> geoprocessor;
    geoprocessor.CreateInstance(CLSID_GeoProcessor, nullptr, kAllContexts);
    if (!geoprocessor) {
        logErrorWithLocation(logFile_, kNullPointerMessage, kSource, __LINE__);
        return 1;
    }
    com::Ptr<IGeoProcessorResult> result;
    const HRESULT hr = geoprocessor->Execute(com::Bstr(SuperString(toolName).ustring().utf16()).get(),
                                             parameters, nullptr, &result);
    if (SUCCEEDED(hr))
        return 0;
    // A failed run may still carry a result with the tool's own messages. They are logged first as
    // information, so the reason stands above the final error; a message that cannot be read is
    // skipped.
    if (result) {
        LONG count = 0;
        noteComResult(result->get_MessageCount(&count), logFile_);
        for (LONG i = 0; i < count; ++i) {
            SuperString message;
            if (FAILED(result->GetMessage(i, message.bstrOut())))
                continue;
            const std::string line = "ArcGIS Message: " + message.stdString();
            if (logFile_)
                logFile_->logMessageString(line.c_str(), kORXInform);
        }
    }
    return logNumberedMessageU(
        logFile_, kORXError, kToolFailed, productWord_,
        wyn::ex::UString::lossyFrom(folder, wyn::ex::Encoding(wyn::ex::Encoding::System)),
        wyn::ex::UString::lossyFrom(fileName, wyn::ex::Encoding(wyn::ex::Encoding::System)),
        wyn::ex::UString::lossyFrom(version, wyn::ex::Encoding(wyn::ex::Encoding::System)),
        wyn::ex::UString(hresultText(hr).c_str()));
}

// Between the personal and the file format the extension outranks the format name: kFormatMdb with
// roads.GDB becomes kFormatFile, and kFormatFile with roads.mdb becomes kFormatMdb. Any other
// combination keeps the format it came with.
uint32_t GeodbWorkspaceFactory::workspaceTypeOf(uint32_t formatType, const std::string& datasetName)
{
    const std::string extension = lowerAscii(fileExtension(datasetName));
    if (formatType == kFormatMdb && extension == "gdb")
        return kFormatFile;
    if (formatType == kFormatFile && extension == "mdb")
        return kFormatMdb;
    return formatType;
}

// Gives a writer's dataset name the extension of its kind. For the file category, roads becomes
// roads.gdb and roads.mdb becomes roads.gdb too.
std::string GeodbWorkspaceFactory::fixDatasetExtension(uint32_t category, const std::string& datasetName)
{
    const char* expected = category == kWorkspacePersonal ? "mdb"
                           : category == kWorkspaceMobile ? "geodatabase"
                                                          : "gdb";
    // A name ending in a separator names that folder, not a geodatabase
    // without a name inside it.
    std::string name = datasetName;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\') && name[name.size() - 2] != ':')
        name.pop_back();
    const std::string extension = fileExtension(name);
    // The comparison ignores case but the name is returned in its own spelling, so Roads.GDB stays
    // as it is; createGeodatabase relies on this when it chooses the name to pass on.
    if (lowerAscii(extension) == expected)
        return name;
    // The extension is the text after the last '.' of the last component,
    // so it is the tail of the name; the dot before it stays.
    std::string fixed = name.substr(0, name.size() - extension.size());
    // Adds the dot only where none is left: roads.mdb is cut to "roads." and keeps its dot, while
    // roads has no extension and needs one. A name that already ends in a dot does not get a
    // second.
    if (fixed.empty() || fixed.back() != '.')
        fixed += '.';
    fixed += expected;
    return fixed;
}
