// The geodatabase's own failure codes.  Callers tell several of them apart
// (an existing table, a dataset that is not there, no edit operation), so
// each names one condition and the engine answers exactly that code.
#pragma once

#include "com/types.h"

namespace fdo {

constexpr HRESULT code(uint32_t value)
{
    return static_cast<HRESULT>(value);
}

// A workspace cannot be opened: the path is not a geodatabase, or its store
// is damaged or of an unknown format.
inline constexpr HRESULT E_NOT_A_GEODATABASE = code(0x8004021Au);
inline constexpr HRESULT E_BAD_STORE = code(0x8004021Bu);
// A table, feature class or relationship class of that name exists already.
inline constexpr HRESULT E_TABLE_ALREADY_EXISTS = code(0x80040220u);
// No table, feature class or relationship class of that name.
inline constexpr HRESULT E_TABLE_NOT_FOUND = code(0x80040351u);
// The name is no valid dataset name (characters, length, reserved word).
inline constexpr HRESULT E_INVALID_TABLE_NAME = code(0x80040357u);
// A field list, field name or field definition the engine cannot create.
inline constexpr HRESULT E_INVALID_FIELD = code(0x80040358u);
inline constexpr HRESULT E_FIELD_NOT_FOUND = code(0x80040359u);
// A value that does not fit the field: type, length or null.
inline constexpr HRESULT E_INVALID_VALUE = code(0x8004035Au);
inline constexpr HRESULT E_NOT_NULLABLE = code(0x8004035Bu);
// The row does not exist (any more).
inline constexpr HRESULT E_ROW_NOT_FOUND = code(0x80040353u);
// A shape of the wrong geometry type, of other Z or M awareness, or
// outside the spatial reference's domain.
inline constexpr HRESULT E_SHAPE_TYPE_MISMATCH = code(0x80040904u);
inline constexpr HRESULT E_SHAPE_AWARENESS_MISMATCH = code(0x80040905u);
inline constexpr HRESULT E_SHAPE_OUT_OF_DOMAIN = code(0x80040907u);
// A where clause or SQL statement the engine cannot run.
inline constexpr HRESULT E_SQL_SYNTAX = code(0x80041550u);
inline constexpr HRESULT E_SQL_REFUSED = code(0x80041551u);
// A statement that worked longer than the engine allows one step and was stopped.
inline constexpr HRESULT E_SQL_TIME_LIMIT = code(0x80041553u);
// A versioned table changed outside an edit session.
inline constexpr HRESULT E_VERSIONED_EDIT_REQUIRED = code(0x80041552u);
// A cursor used after its end or for something it was not opened for.
inline constexpr HRESULT E_CURSOR_INVALID = code(0x80041538u);
inline constexpr HRESULT E_CURSOR_WRONG_TYPE = code(0x80041351u);
// Edit sessions, edit operations and transactions in the wrong state.
inline constexpr HRESULT E_NOT_IN_EDIT_OPERATION = code(0x80041541u);
inline constexpr HRESULT E_ALREADY_EDITING = code(0x80041542u);
inline constexpr HRESULT E_NOT_EDITING = code(0x80041543u);
inline constexpr HRESULT E_EDIT_OPERATION_OPEN = code(0x80041544u);
inline constexpr HRESULT E_TRANSACTION_OPEN = code(0x80041545u);
inline constexpr HRESULT E_NO_TRANSACTION = code(0x80041546u);
// Another process holds the geodatabase's write lock.
inline constexpr HRESULT E_LOCK_CONFLICT = code(0x80041547u);
// A domain, subtype or relationship class definition the engine refuses.
inline constexpr HRESULT E_DOMAIN_NOT_FOUND = code(0x80040205u);
inline constexpr HRESULT E_DOMAIN_ALREADY_EXISTS = code(0x80040206u);
inline constexpr HRESULT E_DOMAIN_INVALID = code(0x80040207u);
inline constexpr HRESULT E_DOMAIN_IN_USE = code(0x80040208u);
inline constexpr HRESULT E_SUBTYPE_INVALID = code(0x80040209u);
// A dimension shape without its begin or end point, or with points that
// make no dimension.
inline constexpr HRESULT E_DIMENSION_SHAPE_INCOMPLETE = code(0x80040201u);
inline constexpr HRESULT E_DIMENSION_SHAPE_INVALID = code(0x80040202u);
inline constexpr HRESULT E_FEATURE_DATASET_NOT_FOUND = code(0x80042601u);
inline constexpr HRESULT E_RELATIONSHIP_INVALID = code(0x8004020Au);
// An enterprise geodatabase cannot be made by the engine: it is a database
// made on its server.
inline constexpr HRESULT E_ENTERPRISE_UNAVAILABLE = code(0x8004020Cu);
// The server refused the user name or password.
inline constexpr HRESULT E_LOGIN_FAILED = code(0x80040213u);
// Versions of an enterprise geodatabase: no version of that name, a version
// of that name exists already, the version changed since it was read (save
// or post after a reconcile), another editor holds the version, the target
// moved on since the reconcile (post needs a new reconcile), and a version
// that cannot be posted (nothing reconciled).
inline constexpr HRESULT E_VERSION_NOT_FOUND = code(0x80041583u);
inline constexpr HRESULT E_VERSION_ALREADY_EXISTS = code(0x800415B6u);
inline constexpr HRESULT E_VERSION_REDEFINED = code(0x80041105u);
inline constexpr HRESULT E_VERSION_IN_USE = code(0x8004110Fu);
inline constexpr HRESULT E_VERSION_NOT_RECONCILED = code(0x8004110Bu);
inline constexpr HRESULT E_VERSION_CANNOT_POST = code(0x80041110u);
// No historical marker of that name.
inline constexpr HRESULT E_HISTORICAL_MARKER_NOT_FOUND = code(0x80041584u);
// Disk or store failure underneath; a write the disk had no room for, or
// past the largest file the process may write.
inline constexpr HRESULT E_STORE_IO = code(0x8004020Bu);
inline constexpr HRESULT E_STORE_FULL = code(0x8004020Du);

// Codes other geodatabases answer that callers tell apart; this engine
// answers none of them.  A new feature whose class's spatial domain cannot
// hold it, and load-only mode that cannot be left while the class is in
// use or its indexes cannot be built.
inline constexpr HRESULT E_FEATURE_OUT_OF_DOMAIN = code(0x80041354u);
inline constexpr HRESULT E_COORDINATES_OUT_OF_DOMAIN = code(0x8004056Eu);
inline constexpr HRESULT E_LOAD_ONLY_MODE_IN_USE = code(0x8004120Fu);
inline constexpr HRESULT E_LOAD_ONLY_MODE_REFUSED = code(0x800503F4u);

}  // namespace fdo
