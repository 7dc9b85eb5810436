/*
 * Keeps one process-wide instance behind free functions that also cope with its absence. Creation
 * leaves the reference count at zero, so each holder has to call addRef itself, and the release
 * that brings the count to zero or below deletes the instance. The host session and the measuring
 * context are made on first use, kept, and given up in the destructor. Messages logged once per
 * session are remembered in the instance and forgotten with it.
 */
#include "core/geodbutilitycenter.h"

#include "core/geodbmessages.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/geodbtypekeywords.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/iorxstring.h"

#include <array>
#include <cstring>

namespace {

GeodbUtilityCenter* g_instance = nullptr;
// Lives outside the object, so it can be read when there is no instance.
int32_t g_referenceCount = 0;

struct KindKeyword {
    uint32_t kind;
    const char* keyword;
};

// Keywords in the order kindFromKeyword tries them; the relationship kinds
// translate only from kind to keyword.
constexpr std::array<KindKeyword, 17> kKindKeywords{{
    {kKindPoint, kw::geodb_point},
    {kKindSimpleJunction, kw::geodb_simple_junction},
    {kKindMultipoint, kw::geodb_multipoint},
    {kKindPolyline, kw::geodb_polyline},
    {kKindArc, kw::geodb_arc},
    {kKindSimpleEdge, kw::geodb_simple_edge},
    {kKindComplexEdge, kw::geodb_complex_edge},
    {kKindPolygon, kw::geodb_polygon},
    {kKindEllipse, kw::geodb_ellipse},
    {kKindAnnotation, kw::geodb_annotation},
    {kKindProAnnotation, kw::geodb_pro_annotation},
    {kKindDimension, kw::geodb_dimension},
    {kKindTable, kw::geodb_table},
    {kKindMetadata, kw::geodb_metadata},
    {kKindMultipatch, kw::geodb_multipatch},
    {kKindGraphEntity, kw::kg_entity},
    {kKindGraphRelationship, kw::kg_relationship},
}};

const char* keywordOfKind(uint32_t kind)
{
    // The relationship kinds are answered here and kept out of the table because kindFromKeyword
    // walks the same table and would then accept their keywords.
    if (kind == kKindRelationship)
        return kw::geodb_relationship;
    if (kind == kKindAttributedRelationship)
        return kw::geodb_attributed_relationship;
    for (const KindKeyword& row : kKindKeywords)
        if (row.kind == kind)
            return row.keyword;
    return nullptr;
}

void logNumberOnly(IORXLogFile* log, uint32_t number)
{
    if (log)
        log->logMessageNum(number, kORXError);
}

}  // namespace

GeodbUtilityCenter::GeodbUtilityCenter(IORXLogFile* log, IORXPluginServices* services,
                                       IORXCoordSysManager* extra)
    : log_(log), services_(services), extra_(extra)
{
}

GeodbUtilityCenter::~GeodbUtilityCenter()
{
    if (measureContext_) {
        // GDI does not delete a bitmap that is still selected into a device context, so the
        // original one is selected back first, and the context goes last.
        if (measureBitmap_) {
            SelectObject(measureContext_, originalBitmap_);
            DeleteObject(measureBitmap_);
        }
        DeleteDC(measureContext_);
    }
    comObject_ = nullptr;
    // The session goes back through the service that created it, which is why both pointers are
    // kept. A refusal can only be logged, as a destructor has no result.
    if (service_ && session_ && service_->giveBack(&session_) != 0)
        logNumberOnly(log_, kSessionNotTakenBack);
    session_ = nullptr;
    service_ = nullptr;
    services_ = nullptr;
    extra_ = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
}

IORXSession* GeodbUtilityCenter::getSessionObject()
{
    // Only success is remembered: after a failure the next call asks the host again and logs
    // again.
    if (session_)
        return session_;
    service_ = services_ ? services_->getService(IORXPluginServices::kSessionService) : nullptr;
    if (!service_) {
        logNumberOnly(log_, kNoSessionService);
        return nullptr;
    }
    if (service_->create(&session_) != 0) {
        // Called even though creation failed, so the service can take back whatever it left in the
        // pointer. Clearing it afterwards keeps the destructor from giving it back a second time.
        service_->giveBack(&session_);
        logNumberOnly(log_, kNoSessionObject);
        session_ = nullptr;
        return nullptr;
    }
    return session_;
}

void GeodbUtilityCenter::kindKeyword(uint32_t kind, IORXString& keyword)
{
    // Set first, so a kind without a keyword leaves geodb_invalid and not the caller's old text.
    keyword.assign(kw::geodb_invalid);
    if (const char* text = keywordOfKind(kind))
        keyword.assign(text);
}

bool GeodbUtilityCenter::kindFromKeyword(const IORXString& keyword, uint32_t& kind)
{
    kind = kKindInvalid;
    for (const KindKeyword& row : kKindKeywords) {
        const size_t length = std::strlen(row.keyword);
        // The lengths must agree before the bytes are compared, so neither a prefix nor a longer
        // word matches. Case counts.
        if (keyword.length() == length && std::memcmp(keyword.data(), row.keyword, length) == 0) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

bool GeodbUtilityCenter::isVectorKind(const IORXString& keyword)
{
    uint32_t kind = kKindInvalid;
    // The result can be ignored because a failed translation sets kKindInvalid, which the test
    // below has to reject.
    kindFromKeyword(keyword, kind);
    // A range test on the numbers of the kinds: a new kind numbered between point and ellipse
    // would count as a vector kind. Tables are included although they lie outside the range.
    return (kind >= kKindPoint && kind <= kKindEllipse) || kind == kKindTable;
}

void GeodbUtilityCenter::setComObject(com::Ptr<IUnknown> object)
{
    if (object != comObject_)
        comObject_ = object;
}

void GeodbUtilityCenter::getComObject(com::Ptr<IUnknown>& object)
{
    object = comObject_;
}

HDC GeodbUtilityCenter::createMeasureContext()
{
    // The context is shared and stays owned by this object, so callers must not delete it, and
    // what they select into it remains for the next caller.
    if (measureContext_)
        return measureContext_;
    HWND desktop = GetDesktopWindow();
    HDC screen = GetDC(desktop);
    // The screen context serves only as a model and is released at once. If it could not be had,
    // the null handle still gives a memory context that suits the current screen.
    HDC context = CreateCompatibleDC(screen);
    if (screen)
        ReleaseDC(desktop, screen);
    if (!context)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(context, 0, 0);
    if (!bitmap) {
        DeleteDC(context);
        return nullptr;
    }
    HGDIOBJ original = SelectObject(context, bitmap);
    if (!original || original == HGDI_ERROR) {
        DeleteObject(bitmap);
        DeleteDC(context);
        return nullptr;
    }
    // The members are set only after every step has worked, so a failed attempt leaves them null
    // and the next call starts afresh.
    measureContext_ = context;
    measureBitmap_ = bitmap;
    originalBitmap_ = original;
    return measureContext_;
}

void GeodbUtilityCenter::addRef()
{
    ++g_referenceCount;
}

void GeodbUtilityCenter::releaseComObject()
{
    comObject_ = nullptr;
}

void GeodbUtilityCenter::release()
{
    // One addRef and one release go 0, 1, 0 and delete the instance. A release without any addRef
    // gives -1 and deletes it too.
    if (--g_referenceCount > 0)
        return;
    // A count driven below zero would make the next holder's release destroy
    // an instance that still has a holder; start again from zero.
    g_referenceCount = 0;
    // The destructor clears g_instance, so a later createUtilityCenter builds a new object.
    // Nothing here may touch a member after this line.
    delete this;
}

void createUtilityCenter(IORXLogFile* log, IORXPluginServices* services, IORXCoordSysManager* extra)
{
    // Does not count the caller as a holder, and ignores the arguments when an instance exists.
    if (!g_instance)
        g_instance = new GeodbUtilityCenter(log, services, extra);
}

IGeodbUtilityCenter* utilityCenterInstance()
{
    return g_instance;
}

uint32_t getUtilityService(IORXLogFile* log, IORXSession*& session)
{
    session = g_instance ? g_instance->getSessionObject() : nullptr;
    if (session)
        return 0;
    // Also reached when the instance exists but gave no session; getSessionObject has then already
    // logged the cause on its own log file.
    return logNumberedMessage(log, kORXError, kNoSessionObject, "", "", "", "", "", "", "", "");
}

uint32_t logOncePerSession(const std::string& key, IORXLogFile* log, int32_t severity, uint32_t number,
                           std::string p1, std::string p2, std::string p3, std::string p4)
{
    if (!g_instance)
        return logNumberedMessage(log, severity, number, std::move(p1), std::move(p2), std::move(p3),
                                  std::move(p4));
    // The keys belong to the instance, so a message can appear again once the centre has been
    // released and created anew.
    return logNumberedMessageOnce(g_instance->sessionMessageKeys(), onceKey(key, number), log, severity,
                                  number, std::move(p1), std::move(p2), std::move(p3), std::move(p4));
}

uint32_t reportNoGeometryTools(IORXLogFile* log, const std::string& where)
{
    // With an empty key only the number tells messages apart, so the log shows just the first
    // place that met the problem.
    return logOncePerSession({}, log, kORXError, kNoGeometryTools, where);
}

uint32_t reportNoRasterTools(IORXLogFile* log, const std::string& where)
{
    return logOncePerSession({}, log, kORXError, kNoRasterTools, where);
}

uint32_t getRasterTools(IORXLogFile* log, const std::string& where, IORXRasterTools*& tools)
{
    // Cleared before anything can fail, so the caller holds null after either error.
    tools = nullptr;
    IORXSession* session = nullptr;
    if (getUtilityService(log, session))
        return 1;
    tools = session->getRasterTools();
    return tools ? 0 : reportNoRasterTools(log, where);
}

int32_t utilityCenterReferenceCount()
{
    return g_referenceCount;
}
