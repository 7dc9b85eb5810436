// The enterprise side of the workspace factory: the connection properties
// from keywords or a connection file, the connection cache and its key, and
// the connect with its fall-back for the default version's name.
#include "workspace/geodbworkspacefactory.h"

#include "workspace/geodbdirectivelookup.h"
#include "workspace/geodbopenrequest.h"
#include "workspace/geodbsdeworkspace.h"

#include "core/commonsettings.h"
#include "core/comresult.h"
#include "core/dateconversion.h"
#include "core/geodbformattypes.h"
#include "core/geodbpathfunctions.h"
#include "core/numberedmessages.h"
#include "core/orxfile.h"
#include "core/stringutilities.h"
#include "core/superstring.h"

#include "arcobjects/esrisystem.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/workspace.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace {

// Written to AUTHENTICATION_MODE and compared exactly when read back; any other mode is handled as
// a login with user and password.
constexpr const char* kOsa = "OSA";
// The kind word of enterprise geodatabases in creation messages.
constexpr const char* kEnterpriseKindWord = "Enterprise";
// Only a VERSION that equals this text exactly gets the fall-back spellings in connectEnterprise.
constexpr const char* kDefaultVersionName = "SDE.DEFAULT";
// The other spellings of the default version's name, tried in this order.
constexpr const char* kDefaultVersionFallbacks[] = {"dbo.DEFAULT", "DEFAULT"};

// The properties a connection is told apart by, as texts.
struct ConnectionFields {
    // The password is held here as plain text. It may be tested for emptiness or passed to
    // passwordDigest, but must not reach a message or a cache key.
    std::string server, instance, user, password, database, version, authentication;
    std::string historicalName, historicalTimestamp;
};

// Gives the empty text for a property that is missing, VT_EMPTY or not convertible to text, so
// callers cannot tell these from a property set to "". Values of other types, such as the date
// applyVersionSelection stores, come back in their converted text form.
std::string textProperty(const com::Ptr<IPropertySet>& properties, const char16_t* name)
{
    com::Variant value, text;
    if (FAILED(properties->GetProperty(com::Bstr(name).get(), value.out())) || value.vt == VT_EMPTY ||
        FAILED(text.changeType(VT_BSTR, &value)))
        return {};
    return SuperString(text.bstrVal).stdString();
}

// Unlike textProperty, which hides failures, this throws when the property cannot be set.
void setTextProperty(const com::Ptr<IPropertySet>& properties, const char16_t* name, const std::string& value)
{
    SuperString text(value);
    com::check(properties->SetProperty(com::Bstr(name).get(),
                                       com::Variant(std::u16string_view(com::bstrView(text.bstr())))));
}

// Takes a snapshot: later changes to the property set do not show in the result. Callers therefore
// read the fields again after steps that may rewrite VERSION.
ConnectionFields readFields(const com::Ptr<IPropertySet>& properties)
{
    ConnectionFields f;
    f.server = textProperty(properties, u"SERVER");
    f.instance = textProperty(properties, u"INSTANCE");
    f.user = textProperty(properties, u"USER");
    f.password = textProperty(properties, u"PASSWORD");
    f.database = textProperty(properties, u"DATABASE");
    f.version = textProperty(properties, u"VERSION");
    f.authentication = textProperty(properties, u"AUTHENTICATION_MODE");
    f.historicalName = textProperty(properties, u"HISTORICAL_NAME");
    f.historicalTimestamp = textProperty(properties, u"HISTORICAL_TIMESTAMP");
    return f;
}

// Each field as its length, ':' and its text, so that no text can pass
// for a field boundary.
void appendField(std::string& key, const std::string& field)
{
    // "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; plain joining would make
    // both "abc". An empty field still adds "0:", which keeps the later fields in their places.
    key += std::to_string(field.size());
    key += ':';
    key += field;
}

std::string hexOf(const unsigned char* bytes, unsigned int length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x1f becomes "1f". The bytes are unsigned,
        // which keeps both indexes within 0 to 15.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

// Digests can be compared only within one factory, since the random key is drawn once on first use
// and kept in the object. Failures throw, so no connection key is ever built without a real
// digest.
std::string GeodbWorkspaceFactory::passwordDigest(const std::string& password)
{
    // A keyed digest with a key of this factory's own: equal passwords give
    // equal keys, and the key held in memory reveals no password.
    if (!digestKeyReady_) {
        // RAND_bytes reports success only with 1. The ready flag is set after that, so a failed
        // draw is tried again on the next call instead of leaving an unfilled key in use.
        if (RAND_bytes(digestKey_.data(), static_cast<int>(digestKey_.size())) != 1)
            throw std::runtime_error("no random bytes for the connection cache");
        digestKeyReady_ = true;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC stores the number of bytes it wrote in length, 32 for SHA-256, so the text returned has
    // 64 digits although the buffer is larger.
    if (!HMAC(EVP_sha256(), digestKey_.data(), static_cast<int>(digestKey_.size()),
              reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest, &length))
        throw std::runtime_error("the connection cache's digest failed");
    return hexOf(digest, length);
}

// Builds the text under which a reader's connection is cached. A property that can lead to a
// different connection has to be part of it, otherwise two readers would share a connection
// wrongly. With OSA, server "a", instance "b" and nothing else, the key is "OSA1:a1:b0:0:0:0:".
std::string GeodbWorkspaceFactory::connectionKey(com::Ptr<IPropertySet> properties)
{
    const ConnectionFields f = readFields(properties);
    const bool osa = f.authentication == kOsa;
    std::string key = osa ? "OSA" : "DB";
    for (const std::string* field :
         {&f.server, &f.instance, &f.database, &f.version, &f.historicalName, &f.historicalTimestamp})
        appendField(key, *field);
    // Under OSA a user or password is ignored, as validateConnectionProperties warns, so they are
    // left out and do not split the cache. The prefix keeps the two modes apart.
    if (!osa) {
        appendField(key, f.user);
        appendField(key, passwordDigest(f.password));
    }
    return key;
}

// A VERSION takes precedence: with one set, the connection counts as transactional even if
// historical properties are present too.
bool GeodbWorkspaceFactory::isHistoricalConnection(com::Ptr<IPropertySet> properties)
{
    return textProperty(properties, u"VERSION").empty() &&
           (!textProperty(properties, u"HISTORICAL_NAME").empty() ||
            !textProperty(properties, u"HISTORICAL_TIMESTAMP").empty());
}

// Fills the property set and returns 0, or nonzero after a failure.
uint32_t GeodbWorkspaceFactory::enterpriseConnectionProperties(const OpenRequest& request,
                                                               com::Ptr<IPropertySet> properties)
{
    const DirectiveLookup lookup(request.openParameters, request.mappingFile,
                                 std::string(request.formatTypeName.data(), request.formatTypeName.length()),
                                 std::string(request.keyword.data(), request.keyword.length()));
    // One of SERVER and INSTANCE is enough to choose the keywords; CONNECTION_FILE is then not
    // looked at. A missing partner is caught later by the validation.
    if (lookup.fetch("SERVER").empty() && lookup.fetch("INSTANCE").empty())
        return propertiesFromConnectionFile(lookup, properties);
    return propertiesFromKeywords(lookup, request.datasetName, properties);
}

uint32_t GeodbWorkspaceFactory::propertiesFromConnectionFile(const DirectiveLookup& lookup,
                                                             com::Ptr<IPropertySet> properties)
{
    const std::string path = lookup.fetch("CONNECTION_FILE");
    // The file is read first because its properties are copied over the set. The keywords after it
    // then replace the file's user, password and version, and validation sees the merged result.
    if (readConnectionFile(path, properties))
        return 1;
    setConnectionProperty(lookup, "USERID", u"USER", properties);
    setConnectionProperty(lookup, "PASSWORD", u"PASSWORD", properties);
    if (applyVersionSelection(lookup, properties))
        return 1;
    return validateConnectionProperties(properties, path);
}

uint32_t GeodbWorkspaceFactory::propertiesFromKeywords(const DirectiveLookup& lookup,
                                                       const std::string& datasetName,
                                                       com::Ptr<IPropertySet> properties)
{
    // The dataset name selects the database on this path only; with a connection file the database
    // comes from the file.
    if (!datasetName.empty())
        setTextProperty(properties, u"DATABASE", datasetName);
    setConnectionProperty(lookup, "SERVER", u"SERVER", properties);
    setConnectionProperty(lookup, "INSTANCE", u"INSTANCE", properties);
    setConnectionProperty(lookup, "USERID", u"USER", properties);
    setConnectionProperty(lookup, "PASSWORD", u"PASSWORD", properties);
    // Both must be missing to choose OSA. With just one given, the mode stays unset and
    // validateConnectionProperties rejects the incomplete login.
    if (textProperty(properties, u"USER").empty() && textProperty(properties, u"PASSWORD").empty()) {
        setTextProperty(properties, u"AUTHENTICATION_MODE", kOsa);
        logNumberedMessage(logFile_, kORXInform, kOsaConnection);
    }
    if (applyVersionSelection(lookup, properties))
        return 1;
    return validateConnectionProperties(properties, {});
}

void GeodbWorkspaceFactory::setConnectionProperty(const DirectiveLookup& lookup, const char* keyword,
                                                  const char16_t* property, com::Ptr<IPropertySet> properties)
{
    std::string value = lookup.fetch(keyword);
    // Leaving the property untouched lets a value from the connection file stand when the keyword
    // is not given.
    if (value.empty())
        return;
    // The password is passed through wwjdDecode before it is stored; the other keywords are stored
    // as fetched.
    if (std::string_view(keyword) == "PASSWORD") {
        std::string decoded;
        value = wwjdDecode(decoded, value, wyn::ex::Encoding::Default);
    }
    setTextProperty(properties, property, value);
}

// Lets one choice win: version before marker before timestamp. Returns 0 also when there is
// nothing to choose, and then leaves the version from a connection file in place.
uint32_t GeodbWorkspaceFactory::applyVersionSelection(const DirectiveLookup& lookup,
                                                      com::Ptr<IPropertySet> properties)
{
    std::string version;
    wwjdDecode(version, lookup.fetch("VERSION"), wyn::ex::Encoding::Default);
    const std::string marker = lookup.fetch("HISTORICAL_VERSION_NAME");
    const std::string moment = lookup.fetch("HISTORICAL_VERSION_TIMESTAMP");
    if (version.empty() && marker.empty() && moment.empty())
        return 0;
    // All three are removed before one is set, so that a version from the connection file cannot
    // remain beside the new choice. A failed removal is only noted, since the property need not
    // exist.
    for (const char16_t* name : {u"VERSION", u"HISTORICAL_NAME", u"HISTORICAL_TIMESTAMP"})
        (void)noteComResult(properties->RemoveProperty(com::Bstr(name).get()), logFile_);

    std::string chosen;
    std::string ignored;
    // Joins the labels of the losing choices: with all three given, the text is "Historical Marker
    // and Historical Date and Time".
    auto ignore = [&ignored](bool given, const char* label) {
        if (given)
            ignored += (ignored.empty() ? "" : " and ") + std::string(label);
    };
    if (!version.empty()) {
        setTextProperty(properties, u"VERSION", version);
        chosen = "Transactional Version";
        ignore(!marker.empty(), "Historical Marker");
        ignore(!moment.empty(), "Historical Date and Time");
    } else if (!marker.empty()) {
        setTextProperty(properties, u"HISTORICAL_NAME", marker);
        chosen = "Historical Marker";
        ignore(!moment.empty(), "Historical Date and Time");
    } else {
        // The timestamp is stored as the variant the parser fills, not as text, so setTextProperty
        // is not used. Nothing ranks below it, hence chosen stays empty and no warning follows.
        com::Variant date;
        if (parseDateTimeToVariant(logFile_, moment, *date.out()))
            return 1;
        com::check(properties->SetProperty(com::Bstr(u"HISTORICAL_TIMESTAMP").get(), date));
    }
    if (!ignored.empty())
        logNumberedMessage(logFile_, kORXWarning, kVersionChoicesIgnored, chosen, ignored);
    return 0;
}

uint32_t GeodbWorkspaceFactory::readConnectionFile(const std::string& path, com::Ptr<IPropertySet> properties)
{
    // The normalized form is used only for reading the file; the error message shows the path as
    // it was given.
    std::string normalized = path;
    if (!path.empty())
        normalized = normalizeDatasetPath(wyn::ex::UString::lossyFrom(path, wyn::ex::Encoding::Default), true,
                                          false, utilgen::kStyleSlash)
                         .toUtf8();
    SuperString text(normalized);
    com::Ptr<IPropertySet> fileProperties;
    if (FAILED(enterpriseFactory_->ReadConnectionPropertiesFromFile(text.bstr(), &fileProperties)) ||
        !fileProperties) {
        logNumberedMessage(logFile_, kORXError, kConnectionFileUnreadable, path);
        return 1;
    }
    // Names and values are parallel arrays, taken over in one call, so properties this code does
    // not know by name also reach the connection.
    com::Variant names, values;
    com::check(fileProperties->GetAllProperties(names.out(), values.out()));
    com::check(properties->SetProperties(names, values));
    return 0;
}

// Runs after all sources are merged. The error branches return what logNumberedMessage gives, and
// callers treat any nonzero value as failure.
uint32_t GeodbWorkspaceFactory::validateConnectionProperties(com::Ptr<IPropertySet> properties,
                                                             const std::string& connectionFile)
{
    const ConnectionFields f = readFields(properties);
    // An instance is required in both cases, a server only without a connection file. An instance
    // alone therefore passes with a file path and fails with an empty one.
    if (f.instance.empty() || (connectionFile.empty() && f.server.empty()))
        return logNumberedMessage(logFile_, kORXError, kEnterpriseConnectionFailed, f.server, f.instance,
                                  f.user, f.database, f.version);
    const bool osa = f.authentication == kOsa;
    // Only a warning: the superfluous credentials stay in the property set and the connection goes
    // ahead.
    if (osa && (!f.user.empty() || !f.password.empty()))
        logNumberedMessage(logFile_, kORXWarning, kOsaIgnoresCredentials, connectionFile);
    if (osa || (!f.user.empty() && !f.password.empty()))
        return 0;
    return logNumberedMessage(logFile_, kORXError, kEnterpriseCredentialsMissing, connectionFile);
}

uint32_t GeodbWorkspaceFactory::createEnterpriseGeodatabase(com::Ptr<IPropertySet> properties)
{
    com::Ptr<IWorkspaceName> name;
    const HRESULT hr =
        enterpriseFactory_->Create(com::Bstr(u"").get(), com::Bstr(u"").get(), properties, 0, &name);
    // Success needs a returned name too. A call that succeeds without one is reported as
    // E_POINTER, so the message does not show a success code.
    if (SUCCEEDED(hr) && name)
        return 0;
    return logNumberedMessage(logFile_, kORXError, kGeodatabaseNotCreated, kEnterpriseKindWord,
                              textProperty(properties, u"DATABASE"), hresultText(FAILED(hr) ? hr : E_POINTER),
                              getComErrorText(enterpriseFactory_, IWorkspaceFactory::iid));
}

// The created pointer is also the permission to create: with null, a database that is not a
// geodatabase is reported and left alone. The property set may change on the way, as VERSION keeps
// the last spelling tried.
uint32_t GeodbWorkspaceFactory::connectEnterprise(com::Ptr<IPropertySet> properties,
                                                  const GeodbCommonSettings& settings,
                                                  com::Ptr<IWorkspace>& out, bool* created)
{
    out = nullptr;
    HRESULT hr = enterpriseFactory_->Open(properties, 0, &out);
    if (hr == fdo::E_BAD_STORE && created) {
        // A writer makes the database it names a geodatabase; a reader's
        // connection never changes the database.
        if (uint32_t status = createEnterpriseGeodatabase(properties))
            return status;
        *created = true;
        // Creating does not connect, so the same properties are opened a second time, and that
        // result goes through the same checks below.
        out = nullptr;
        hr = enterpriseFactory_->Open(properties, 0, &out);
    }
    // Tests the latest result, so a database just made a geodatabase gets the fall-back as well.
    // Any other version that is not found goes straight to the general error.
    if (hr == fdo::E_VERSION_NOT_FOUND && textProperty(properties, u"VERSION") == kDefaultVersionName) {
        for (const char* name : kDefaultVersionFallbacks) {
            setTextProperty(properties, u"VERSION", name);
            out = nullptr;
            hr = enterpriseFactory_->Open(properties, 0, &out);
            // Success ends the loop, and so does a different error such as a refused login, which
            // another spelling would not cure and which is reported below.
            if (hr != fdo::E_VERSION_NOT_FOUND)
                break;
        }
        if (hr == fdo::E_VERSION_NOT_FOUND)
            return logNumberedMessage(logFile_, kORXError, kVersionPropertyNotFound, "DEFAULT", "VERSION");
    }
    // A successful call without a workspace is treated as a failure and later shown as E_POINTER.
    if (SUCCEEDED(hr) && out)
        return 0;
    out = nullptr;
    if (hr == fdo::E_LOGIN_FAILED)
        return logNumberedMessage(logFile_, kORXError, kEnterpriseLoginRefused, hresultText(hr),
                                  getComErrorText(enterpriseFactory_, IWorkspaceFactory::iid));
    if (hr == fdo::E_BAD_STORE)
        return logNumberedMessage(logFile_, kORXError, kEnterpriseStoreRefused);
    logNumberedMessage(logFile_, kORXError, kEnterpriseNotConnected, hresultText(FAILED(hr) ? hr : E_POINTER),
                       getComErrorText(enterpriseFactory_, IWorkspaceFactory::iid));
    // Read only now, so the message shows the version name last tried rather than the one first
    // asked for.
    const ConnectionFields f = readFields(properties);
    uint32_t last = logNumberedMessage(logFile_, kORXError, kEnterpriseConnectionFailed, f.server, f.instance,
                                       f.user, f.database, f.version);
    if (!settings.productIsArcGISPro && !settings.productIsProCompatibleServer)
        last = logNumberedMessage(logFile_, kORXError, kPythonNeeded);
    return last;
}

// Settles the properties, takes a cached or new connection, wraps it, moves to the child version
// if asked and only then fills in the request. Until the end request.workspace stays null, so a
// caller never sees a half-opened workspace.
uint32_t GeodbWorkspaceFactory::openEnterpriseGeodatabase(com::Ptr<IPropertySet> properties,
                                                          OpenRequest& request)
{
    request.workspace = nullptr;
    if (!properties || !enterpriseFactory_)
        throw com::ComError(E_POINTER);
    if (enterpriseConnectionProperties(request, properties))
        return 1;

    // Readers with one login share one connection; a writer's transactions
    // and edit sessions are its own, so each writer has a connection no
    // other reader or writer uses.
    const std::string key = connectionKey(properties);
    com::Ptr<IWorkspace> esriWorkspace;
    bool created = false;
    const com::Ptr<IWorkspace>* cached = request.isWriter() ? nullptr : connectionCache_.lookup(key);
    if (cached) {
        esriWorkspace = *cached;
    } else {
        // Only a writer passes the address of created, which keeps readers from making a
        // geodatabase.
        if (connectEnterprise(properties, request.settings, esriWorkspace,
                              request.isWriter() ? &created : nullptr))
            return 1;
        if (!request.isWriter())
            connectionCache_.set(key, esriWorkspace);
    }

    // Owned by this function until it is handed to the request; openChildVersion may replace the
    // pointer with another object.
    auto* workspace =
        new GeodbSDEWorkspace(request.mappingFile, logFile_, request.hostObject, request.formatTypeName,
                              request.keyword, isHistoricalConnection(properties));
    // Writers, and readers configured through the mapping file, work in the
    // child version when one is asked for.
    const bool childVersionUser =
        request.isWriter() || (request.openParameters && request.openParameters->count() == 0);
    // The order matters: the child version is created through the parent workspace, which must be
    // open first. After a failure the pointer still refers to a live object and is deleted here.
    if (workspace->open(esriWorkspace) ||
        (childVersionUser && openChildVersion(request, properties, workspace))) {
        delete workspace;
        return 1;
    }
    // Taken after the child version step, so the values come from the workspace that is returned.
    // The release is read from the parent's connection.
    request.settings.dbmsKind = workspace->dbmsKind();
    request.settings.userName = workspace->userName();
    const std::string release = recordGeodatabaseRelease(esriWorkspace, request.settings);
    if (created)
        logNumberedMessage(logFile_, kORXInform, kGeodatabaseCreated, release, kEnterpriseKindWord,
                           textProperty(properties, u"DATABASE"));
    logEnterpriseConnection(properties, release, dbmsNameText(request.settings.dbmsKind));
    if (request.settings.persistentConnection)
        pinned_ = true;
    request.workspace = workspace;
    return 0;
}

// Does nothing and returns 0 when no child name is given. On success the caller's pointer refers
// to the child and the parent object is gone; on failure the pointer is unchanged and the caller
// still has to delete it.
uint32_t GeodbWorkspaceFactory::openChildVersion(OpenRequest& request, com::Ptr<IPropertySet> properties,
                                                 GeodbSDEWorkspace*& workspace)
{
    bool present = false;
    const std::string child = request.directive("_CHILD_VERSION_NAME", present);
    if (!present || child.empty())
        return 0;
    ORXObsoleteStringImp name(child);
    if (workspace->createChildVersion(name))
        return 1;
    // The child's connection is not cached: the key stays the parent's.
    setTextProperty(properties, u"VERSION", name.str());
    com::Ptr<IWorkspace> childWorkspace;
    if (connectEnterprise(properties, request.settings, childWorkspace))
        return 1;
    // Never historical, since VERSION has just been set to the child's name.
    auto* opened = new GeodbSDEWorkspace(request.mappingFile, logFile_, request.hostObject,
                                         request.formatTypeName, request.keyword, false);
    if (opened->open(childWorkspace)) {
        delete opened;
        return 1;
    }
    // The parent is given up only once the child is open, so each error path above leaves the
    // caller a valid object.
    delete workspace;
    workspace = opened;
    return 0;
}

void GeodbWorkspaceFactory::logEnterpriseConnection(com::Ptr<IPropertySet> properties,
                                                    const std::string& release, const char* dbms)
{
    const ConnectionFields f = readFields(properties);
    const char* label = "transactional version";
    std::string value = f.version;
    if (value.empty()) {
        // A marker is named before a timestamp, the same precedence applyVersionSelection uses.
        label = f.historicalName.empty() ? "historical timestamp" : "historical marker";
        value = f.historicalName.empty() ? f.historicalTimestamp : f.historicalName;
    }
    // Never the password.
    logNumberedMessage(logFile_, kORXInform,
                       f.authentication == kOsa ? kEnterpriseConnectedOsa : kEnterpriseConnected, f.server,
                       f.database, label, value, f.instance, f.user);
    logNumberedMessage(logFile_, kORXInform, kEnterpriseRelease, release, dbms);
}
