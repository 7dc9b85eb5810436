// The one process-wide object that readers, writers and proxy managers
// share: the first creator's host objects, the plug-in's host session
// (service 5 of the plug-in services), the kind <-> type keyword
// translation, one kept ArcObjects object and a memory device context for
// measuring text.  A plain reference count governs its life.
#pragma once

#include "core/geodbmessages.h"
#include "com/ptr.h"
#include "win/gdi.h"

#include <cstdint>
#include <string>
#include <unordered_set>

class IORXCoordSysManager;
class IORXLogFile;
class IORXPluginServices;
class IORXRasterTools;
class IORXSession;
class IORXSessionService;
class IORXString;

class IGeodbUtilityCenter {
public:
    virtual IORXSession* getSessionObject() = 0;
    virtual IORXPluginServices* getPluginServices() = 0;
    virtual IORXCoordSysManager* getExtraArg() = 0;
    virtual void kindKeyword(uint32_t kind, IORXString& keyword) = 0;
    virtual bool kindFromKeyword(const IORXString& keyword, uint32_t& kind) = 0;
    virtual bool isVectorKind(const IORXString& keyword) = 0;
    virtual void setComObject(com::Ptr<IUnknown> object) = 0;
    virtual void getComObject(com::Ptr<IUnknown>& object) = 0;
    virtual HDC createMeasureContext() = 0;
    // The keys of the messages said once for the whole session.
    virtual std::unordered_set<std::string>& sessionMessageKeys() = 0;
    virtual ~IGeodbUtilityCenter() = default;
    virtual void addRef() = 0;
    virtual void releaseComObject() = 0;
    virtual void release() = 0;
};

class GeodbUtilityCenter final : public IGeodbUtilityCenter {
public:
    GeodbUtilityCenter(IORXLogFile* log, IORXPluginServices* services, IORXCoordSysManager* extra);
    ~GeodbUtilityCenter() override;

    IORXSession* getSessionObject() override;
    IORXPluginServices* getPluginServices() override { return services_; }
    IORXCoordSysManager* getExtraArg() override { return extra_; }
    void kindKeyword(uint32_t kind, IORXString& keyword) override;
    bool kindFromKeyword(const IORXString& keyword, uint32_t& kind) override;
    bool isVectorKind(const IORXString& keyword) override;
    void setComObject(com::Ptr<IUnknown> object) override;
    void getComObject(com::Ptr<IUnknown>& object) override;
    HDC createMeasureContext() override;
    std::unordered_set<std::string>& sessionMessageKeys() override { return sessionMessageKeys_; }
    void addRef() override;
    void releaseComObject() override;
    void release() override;

    IORXLogFile* logFile() const { return log_; }

private:
    IORXLogFile* log_;
    IORXPluginServices* services_;
    IORXSessionService* service_ = nullptr;
    IORXSession* session_ = nullptr;
    IORXCoordSysManager* extra_;
    com::Ptr<IUnknown> comObject_;
    HDC measureContext_ = nullptr;
    HBITMAP measureBitmap_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    std::unordered_set<std::string> sessionMessageKeys_;
};

// Creates the instance when there is none; otherwise the first creator's
// objects stay.
void createUtilityCenter(IORXLogFile* log, IORXPluginServices* services, IORXCoordSysManager* extra);
// Null before the first creation and after the last release.
IGeodbUtilityCenter* utilityCenterInstance();
// The session object, or 901800 (logged on the given log file) when there
// is none.
[[nodiscard]] uint32_t getUtilityService(IORXLogFile* log, IORXSession*& session);
// Logs a message once for the session, keyed by the number and the key:
// a tool or service the host does not give, or a conversion its service
// refuses, is missing or refused for every row after the first as well.
// Without a utility centre it is logged each time.  Answers as
// logNumberedMessage.
uint32_t logOncePerSession(const std::string& key, IORXLogFile* log, int32_t severity, uint32_t number,
                           std::string p1 = {}, std::string p2 = {}, std::string p3 = {},
                           std::string p4 = {});
// 902470 (once a session): the host gave no geometry tools, met first
// while reading or writing `where'.
[[nodiscard]] uint32_t reportNoGeometryTools(IORXLogFile* log, const std::string& where);
// 902474 (once a session): the host's session gives no raster tools.
[[nodiscard]] uint32_t reportNoRasterTools(IORXLogFile* log, const std::string& where);
// The session's raster tools: 1 without a session (901800 logged), and as
// reportNoRasterTools for `where` when the session gives none.
[[nodiscard]] uint32_t getRasterTools(IORXLogFile* log, const std::string& where, IORXRasterTools*& tools);
// The process-wide reference count (for tests).
int32_t utilityCenterReferenceCount();
