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

class IORXCoordSysManager;
class IORXLogFile;
class IORXPluginServices;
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
};

// Creates the instance when there is none; otherwise the first creator's
// objects stay.
void createUtilityCenter(IORXLogFile* log, IORXPluginServices* services, IORXCoordSysManager* extra);
// Null before the first creation and after the last release.
IGeodbUtilityCenter* utilityCenterInstance();
// The session object, or 901800 (logged on the given log file) when there
// is none.
[[nodiscard]] uint32_t getUtilityService(IORXLogFile* log, IORXSession*& session);
// The process-wide reference count (for tests).
int32_t utilityCenterReferenceCount();
