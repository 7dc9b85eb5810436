// GeodbWorkspaceFactory: the one process-wide object through which every
// reader and writer obtains its GeodbWorkspace.  It classifies the dataset
// name, opens the geodatabase through the Esri workspace factory of its kind
// (a writer creates a missing local geodatabase, or overwrites one when told
// to), wraps it in the workspace class of the kind and counts the
// workspaces handed out; the last one returned tears it down unless a
// persistent connection pinned it.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "com/types.h"
#include "wyn/ustring.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct IPropertySet;
struct IWorkspace;
struct IWorkspaceFactory;

class IORXCoordSysManager;
class IORXLogFile;
class IORXMappingFile;
class IORXString;
class IORXStringArray;

class DirectiveLookup;
class GeodbWorkspace;
class GeodbSDEWorkspace;
class GeodbCommonSettings;

class GeodbWorkspaceFactory {
public:
    // The factory, made on the first call with this log file; later calls
    // ignore the argument.
    static GeodbWorkspaceFactory* instance(IORXLogFile* logFile);
    // Null while no factory exists.
    static GeodbWorkspaceFactory* existingInstance() noexcept;

    // 0 with an open workspace of the dataset's kind in `workspace`; 1 after
    // logging otherwise (the pointer is then null).  A reader passes its
    // open parameters (possibly empty), a writer none.  The factory may be
    // torn down by a failed open: use instance() again afterwards.
    [[nodiscard]] static uint32_t openWorkspace(GeodbWorkspaceFactory* factory, IORXMappingFile* mappingFile,
                                                IORXCoordSysManager* hostObject,
                                                const IORXString& formatTypeName, const IORXString& keyword,
                                                const IORXString& datasetName,
                                                const IORXStringArray* openParameters,
                                                GeodbCommonSettings& settings, GeodbWorkspace*& workspace);
    // Deletes the workspace, nulls the pointer and drops one reference; the
    // last reference tears the factory down unless it is pinned.
    static void release(GeodbWorkspaceFactory* factory, GeodbWorkspace*& workspace);

    // The workspace type of a format type code and dataset name: a personal
    // format with a ".gdb" name is a file geodatabase and a file format with
    // a ".mdb" name a personal one.
    [[nodiscard]] static uint32_t workspaceTypeOf(uint32_t formatType, const std::string& datasetName);
    // The name with the extension of the workspace category ("mdb" for 1,
    // "geodatabase" for 5, "gdb" otherwise).
    static std::string fixDatasetExtension(uint32_t category, const std::string& datasetName);

    int32_t referenceCount() const noexcept { return referenceCount_; }
    [[nodiscard]] bool isPinned() const noexcept { return pinned_; }
    const wyn::ex::UString& productWord() const noexcept { return productWord_; }
    IORXLogFile* logFile() const noexcept { return logFile_; }

    // Tears down whatever factory exists, pinned or not.  For tests only.
    static void destroyForTesting();

    // The key of an enterprise connection in the cache: the fields that tell
    // connections apart, each length-prefixed, with a keyed digest of the
    // password in place of the password (left out, like the user, for
    // operating-system authentication).  It is never logged.
    std::string connectionKey(com::Ptr<IPropertySet> properties);
    // No transactional version, but a historical marker or moment.
    static bool isHistoricalConnection(com::Ptr<IPropertySet> properties);
    uint32_t cachedConnections() const noexcept { return connectionCache_.size(); }

private:
    struct OpenRequest;

    explicit GeodbWorkspaceFactory(IORXLogFile* logFile);
    ~GeodbWorkspaceFactory();

    // Releases the Esri factories and the connection cache and clears the
    // process-wide pointer; the caller deletes the object.
    void destroy();
    static void tearDown(GeodbWorkspaceFactory* factory);
    void createEsriFactories();
    [[nodiscard]] uint32_t openByKind(com::Ptr<IPropertySet> properties, OpenRequest& request);

    [[nodiscard]] uint32_t openLocalGeodatabase(com::Ptr<IPropertySet> properties, OpenRequest& request,
                                                uint32_t category);
    [[nodiscard]] uint32_t openEnterpriseGeodatabase(com::Ptr<IPropertySet> properties, OpenRequest& request);

    // Enterprise geodatabases: the connection properties from the open
    // parameters, the mapping file or a connection file; 0, or 1 or the
    // number of the error logged.
    [[nodiscard]] uint32_t enterpriseConnectionProperties(const OpenRequest& request,
                                                          com::Ptr<IPropertySet> properties);
    [[nodiscard]] uint32_t propertiesFromConnectionFile(const DirectiveLookup& lookup,
                                                        com::Ptr<IPropertySet> properties);
    [[nodiscard]] uint32_t propertiesFromKeywords(const DirectiveLookup& lookup,
                                                  const std::string& datasetName,
                                                  com::Ptr<IPropertySet> properties);
    void setConnectionProperty(const DirectiveLookup& lookup, const char* keyword, const char16_t* property,
                               com::Ptr<IPropertySet> properties);
    // One of version, historical marker and historical moment, in that order.
    [[nodiscard]] uint32_t applyVersionSelection(const DirectiveLookup& lookup,
                                                 com::Ptr<IPropertySet> properties);
    [[nodiscard]] uint32_t readConnectionFile(const std::string& path, com::Ptr<IPropertySet> properties);
    [[nodiscard]] uint32_t validateConnectionProperties(com::Ptr<IPropertySet> properties,
                                                        const std::string& connectionFile);
    // created, when given, lets a database that holds no geodatabase be made
    // one (a writer's connection) and tells whether it was.
    [[nodiscard]] uint32_t connectEnterprise(com::Ptr<IPropertySet> properties,
                                             const GeodbCommonSettings& settings, com::Ptr<IWorkspace>& out,
                                             bool* created = nullptr);
    [[nodiscard]] uint32_t createEnterpriseGeodatabase(com::Ptr<IPropertySet> properties);
    // With _CHILD_VERSION_NAME: makes the child of the connected version
    // and puts a workspace on it in place of the given one.
    [[nodiscard]] uint32_t openChildVersion(OpenRequest& request, com::Ptr<IPropertySet> properties,
                                            GeodbSDEWorkspace*& workspace);
    void logEnterpriseConnection(com::Ptr<IPropertySet> properties, const std::string& release,
                                 const char* dbms);
    std::string passwordDigest(const std::string& password);
    [[nodiscard]] uint32_t openKnowledgeGraph(com::Ptr<IPropertySet> properties, OpenRequest& request);

    // Knowledge graphs: the service address and credentials from the mapping
    // file into the property set, and the sign-in to the service's portal.
    [[nodiscard]] uint32_t knowledgeGraphProperties(IORXMappingFile* mappingFile, const std::string& keyword,
                                                    const std::string& formatTypeName,
                                                    com::Ptr<IPropertySet> properties);
    struct KnowledgeGraphCredentials {
        std::string url;
        std::string user;
        std::string password;
    };
    static KnowledgeGraphCredentials readKnowledgeGraphProperties(com::Ptr<IPropertySet> properties);
    // The text of a property, empty when it is missing.
    static std::string propertyText(const com::Ptr<IPropertySet>& properties, const char16_t* name);
    // 0, or the number of the error logged.
    [[nodiscard]] uint32_t signInToPortal(const KnowledgeGraphCredentials& credentials);
    GeodbWorkspace* makeLocalWorkspace(uint32_t category, OpenRequest& request);

    static std::string recordGeodatabaseRelease(com::Ptr<IWorkspace> workspace,
                                                GeodbCommonSettings& settings);
    void logOpenedGeodatabase(com::Ptr<IPropertySet> properties, const char* kindWord,
                              const std::string& releaseText);

    [[nodiscard]] uint32_t deleteExistingGeodatabase(com::Ptr<IPropertySet> properties, OpenRequest& request);
    // Non-zero, after its message, when a writer's target is a geodatabase
    // a reader of this process has open, lies inside one or holds one.
    [[nodiscard]] uint32_t refuseReadersDataset(const std::string& target);
    static bool isGeodatabase(com::Ptr<IWorkspaceFactory> esriFactory, const std::string& path);
    [[nodiscard]] uint32_t refuseToDelete(const char* kindWord, const std::string& path);
    // The message of a deletion that removed the geodatabase, or did not.
    [[nodiscard]] uint32_t reportDeletion(bool removed, const char* kindWord, const std::string& path);
    [[nodiscard]] uint32_t deleteFileGeodatabase(const std::string& path);
    [[nodiscard]] uint32_t deletePersonalGeodatabase(const std::string& path);
    [[nodiscard]] uint32_t deleteMobileGeodatabase(const std::string& path);
    [[nodiscard]] uint32_t createGeodatabase(com::Ptr<IPropertySet> properties,
                                             com::Ptr<IWorkspaceFactory> esriFactory, const char* kindWord,
                                             OpenRequest& request, com::Ptr<IWorkspace>& created);
    [[nodiscard]] uint32_t runGeoprocessingTool(const char* toolName, const std::string& folder,
                                                const std::string& fileName, const std::string& version);

    int32_t referenceCount_ = 0;
    com::Ptr<IWorkspaceFactory> enterpriseFactory_;
    com::Ptr<IWorkspaceFactory> personalFactory_;
    com::Ptr<IWorkspaceFactory> fileFactory_;
    com::Ptr<IWorkspaceFactory> knowledgeGraphFactory_;
    com::Ptr<IWorkspaceFactory> mobileFactory_;
    IORXLogFile* logFile_;
    bool pinned_ = false;
    // The local geodatabases readers have open, by their workspace.
    std::vector<std::pair<const GeodbWorkspace*, std::string>> readerDatasets_;
    ORXTValHashDictionary<std::string, com::Ptr<IWorkspace>> connectionCache_;
    std::array<unsigned char, 32> digestKey_{};
    bool digestKeyReady_ = false;
    wyn::ex::UString productWord_;
};
