// How the connection properties of an enterprise geodatabase reach its
// PostgreSQL database, and the connection files that hold them.
//
//   SERVER               the server's host name or address, or the folder of
//                        its socket
//   INSTANCE             the port ("5432"), or a text ending in ":port" or
//                        ":host,port" ("sde:postgresql:db.example,5432")
//   DATABASE             the database
//   USER, PASSWORD       the role and its password ("DBMS" authentication)
//   AUTHENTICATION_MODE  "OSA": the operating-system user, no password given
//   VERSION | HISTORICAL_NAME | HISTORICAL_TIMESTAMP   what the workspace reads
#pragma once

#include "arcobjects/engine/pgconnection.h"
#include "arcobjects/esrisystem.h"

#include <optional>
#include <string>

namespace aoengine {

enum class ReadPointKind { Version, HistoricalMarker, HistoricalMoment };

struct EnterpriseConnection {
    PgConnectionSettings settings;
    bool osAuthentication = false;
    ReadPointKind readPoint = ReadPointKind::Version;
    std::string readPointName;  // version, marker, or the moment as a UTC text
};

// A property's value as the text given to the server: dates as UTC
// timestamps, empty for none; nullopt when it has no text form.
std::optional<std::string> propertyText(const VARIANT& value);

// Fails with E_INVALIDARG and a text naming what is missing or unreadable.
HRESULT connectionFromProperties(IPropertySet* properties, EnterpriseConnection& out);

// Connection files: a first line "[geodatabase connection]", then
// NAME=value lines ("#" starts a comment).  A password is not kept in one:
// a PASSWORD line is passed over, and the password comes with the
// connection keywords or from the client's password file (~/.pgpass).
bool isConnectionFile(const std::string& path);
HRESULT readConnectionFile(const std::string& path, IPropertySet** properties);

}  // namespace aoengine
