/*
 * Updates or deletes the existing rows that a feature names. writeFeature has selectRows build a
 * where clause and open a cursor on it, then walks the rows, deleting them or writing the feature
 * into them. With fast deletes the clause only joins a batch in pendingDeletes_, which
 * applyPendingChanges later runs through the same walk. pending_ says whether a batch is waiting,
 * so the two change together. finish doesn't run the batch, so applyPendingChanges has to be
 * called for it.
 */
#include "dataset/geodbupdatecursor.h"
#include "dataset/geodbglobalids.h"

#include "dataset/igeodbfeature.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/commonwriterparams.h"
#include "core/dateconversion.h"
#include "core/geodbfeaturepredicates.h"
#include "core/geodbformattypes.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/status.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/queryfilter.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxsession.h"
#include "wyn/datetime.h"
#include "core/geodbutilities.h"

#include <cmath>
#include <memory>

namespace {

constexpr const char* kContext = "Geodatabase Writer";
// Characters of " OR (" and ")" around each batched clause.
constexpr size_t kBatchJoinLength = 6;

// Passes messages that can recur with every feature through the limiter shared in the settings.
// Without settings they are dropped, so nothing that must be seen should go this way.
void limitedLog(GeodbWriterSettings* settings, uint32_t number, int32_t severity,
                std::initializer_list<std::string> parameters)
{
    if (!settings)
        return;
    ORXObsoleteStringArrayImp params;
    for (const std::string& p : parameters)
        params.append(p.c_str());
    settings->messageLimiter.log(number, severity, params);
}

// Doubles single quotes for use inside an SQL text literal: O'Neil becomes O''Neil. The
// surrounding quotes are added by the caller.
std::string quoted(std::string text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

}  // namespace

GeodbUpdateCursor::GeodbUpdateCursor(IORXLogFile* log, int32_t datasetKind,
                                     const TableDescription& description, GeodbWriterSettings* settings,
                                     std::string oidFieldName)
    : GeodbWritingCursor(log, datasetKind, description, settings), oidFieldName_(std::move(oidFieldName))
{
}

GeodbUpdateCursor::~GeodbUpdateCursor() = default;

// Both selectRows and writeFeature ask this and must get the same answer for a feature, because a
// batched delete leaves no cursor to walk.
bool GeodbUpdateCursor::fastDeletes(IORXFeature& feature) const
{
    return settings_ && settings_->enableFastDeletes &&
           settings_->featureOperationFor(feature) == kOperationDelete;
}

uint32_t GeodbUpdateCursor::writeFeature(IORXFeature& feature)
{
    if (conformFeatureDimension(feature))
        return 1;
    const uint32_t operation = settings_ ? settings_->currentFeatureOperation : kOperationUpdate;
    com::Ptr<ICursor> cursor;
    bool skipped = false;
    // Updates ask for a recycling cursor, which may reuse one row object; that is enough because a
    // row is finished before the next is fetched. Deletes ask for separate rows.
    if (selectRows(feature, operation != kOperationDelete, cursor, skipped))
        return 1;
    // In both cases no cursor was opened, so the walk below would have nothing to call.
    if (skipped || fastDeletes(feature))
        return 0;
    return failedAsOne(applyToSelectedRows(operation == kOperationDelete, cursor, feature, whereClause_));
}

// Takes the clause from the first source that applies: the where builder, the feature's orx_where,
// the key columns, then the object ID. The clause is either batched or opened as a cursor, and
// skipped tells the caller that the feature was passed over without an error.
uint32_t GeodbUpdateCursor::selectRows(IORXFeature& feature, bool recycling, com::Ptr<ICursor>& cursor,
                                       bool& skipped)
{
    skipped = false;
    whereClause_ = wyn::ex::UString();
    const char* type = feature.getFeatureType();
    wyn::ex::UString builder;
    ORXObsoleteStringImp orxWhere;
    const bool hasOrxWhere = feature.getAttributeEncoded("orx_where", "utf-8", orxWhere) != 0;
    std::string clause;
    if (settings_ && settings_->whereBuilderClause(type ? type : "", builder)) {
        bool empty = false;
        wyn::ex::UString evaluated;
        if (uint32_t status = evaluateWhereClause(builder, feature, kContext, log_, evaluated, true, empty))
            return status;
        // A clause that comes out empty names no rows: the feature is passed
        // over (its report says so) rather than failed.
        if (empty) {
            skipped = true;
            return 0;
        }
        clause = evaluated.toUtf8();
        limitedLog(settings_, kEvaluatedClause, kORXInform, {kContext, clause});
        if (hasOrxWhere) {
            const wyn::ex::UString where(orxWhere.str().c_str());
            // When both clauses exist, the evaluated one is used, provided it contains orx_where
            // word for word. "ID=5 AND KIND=2" contains "ID=5" and goes on; otherwise the feature
            // is passed over with a warning.
            if (clause.find(orxWhere.str()) == std::string::npos) {
                logNumberedMessageU(log_, kORXWarning, kWhereLacksOrxWhere, kContext, where, evaluated);
                skipped = true;
                return 0;
            }
            logNumberedMessageU(log_, kORXWarning, kFeatureWhereInsideEvaluated, kContext, where, evaluated);
        }
    } else if (hasOrxWhere) {
        clause = orxWhere.str();
    } else if (!description_.updateKeys.empty()) {
        if (buildKeyColumnClause(feature, clause))
            return 1;
    } else if (uint32_t status = selectByObjectId(feature, clause)) {
        return status;
    }
    // An empty clause would select every row of the table: a feature must
    // name the rows it changes.
    if (clause.find_first_not_of(" \t\r\n") == std::string::npos)
        return logNumberedMessage(log_, kORXError, kNoRowSelection, description_.name.str(), "orx_where",
                                  oidFieldName_);
    whereClause_ = wyn::ex::UString(clause.c_str());
    if (fastDeletes(feature)) {
        const size_t length = pendingDeletes_.utf16().size() + whereClause_.utf16().size() + kBatchJoinLength;
        std::u16string batch(pendingDeletes_.utf16());
        // Runs the waiting batch when this clause would bring it to the limit. The test of
        // pending_ lets a single long clause start a batch even if it reaches the limit alone.
        if (pending_ && length >= kPendingDeleteLimit) {
            if (applyPendingChanges())
                return 1;
            // batch was copied before the run, so it has to be emptied as well, or the deletes
            // just made would go into the next batch.
            batch.clear();
        }
        // Gives "(ID=1) OR (ID=2)". The brackets keep an AND or OR inside one clause from mixing
        // with its neighbours.
        batch += batch.empty() ? u"(" : u" OR (";
        batch += whereClause_.utf16();
        batch += u")";
        pendingDeletes_ = wyn::ex::UString::fromUtf16(std::move(batch));
        pending_ = 1;
        return 0;
    }
    return openUpdateCursor(whereClause_, recycling, cursor);
}

// Yields a clause such as Object_ID=17. A value that is present but no integer gets a different
// message from a missing one, and both are errors.
uint32_t GeodbUpdateCursor::selectByObjectId(IORXFeature& feature, std::string& clause)
{
    int32_t oid = 0;
    if (feature.getAttributeInt(oidFieldName_.c_str(), oid)) {
        clause = oidFieldName_ + "=" + int64ToString(oid);
        return 0;
    }
    ORXObsoleteStringImp text;
    if (feature.getAttribute(oidFieldName_.c_str(), text))
        return logNumberedMessage(log_, kORXError, kObjectIdNotANumber, description_.name.str(), text.str(),
                                  oidFieldName_);
    return logNumberedMessage(log_, kORXError, kNoRowSelection, description_.name.str(),
                              "GEODB_UPDATE_KEY_COLUMNS", oidFieldName_);
}

// Reads updateKeys as pairs of column and type and joins one condition per pair with AND. A char
// column ROAD with O'Neil and an integer column ID with 5 give ROAD = N'O''Neil' AND ID = 5.
uint32_t GeodbUpdateCursor::buildKeyColumnClause(IORXFeature& feature, std::string& clause)
{
    const auto& keys = description_.updateKeys;
    for (size_t i = 0; i + 1 < keys.size(); i += 2) {
        const std::string& column = keys[i];
        const std::string& type = keys[i + 1];
        if (!clause.empty())
            clause += " AND ";
        clause += column;
        ORXObsoleteStringImp value;
        // A key the feature lacks is matched against empty columns, with a warning; a null value
        // does the same silently. An empty text that is not null goes on to the comparison.
        if (!feature.getAttributeEncoded(column.c_str(), "utf-8", value)) {
            clause += " IS NULL";
            limitedLog(settings_, kKeyColumnMissing, kORXWarning, {kContext, column});
            continue;
        }
        if (value.str().empty() && feature.isAttributeNull(column.c_str())) {
            clause += " IS NULL";
            continue;
        }
        clause += " = ";
        const bool guid = type == "guid" || type == "globalid";
        if (type == "date") {
            wyn::ex::datetime::DateTimeParts parts;
            if (!wyn::ex::datetime::parseDateTime(value.str(), "ORX|ISO", parts))
                return logNumberedMessage(log_, kORXError, kKeyDateUnreadable, value.str());
            std::string literal;
            appendDateLiteral(log_, settings_ ? settings_->formatType : kFormatNone,
                              settings_ ? settings_->dbmsKind : 0, parts, literal);
            clause += literal;
        } else if (guid || type.find("char") != std::string::npos) {
            std::string text = value.str();
            if (guid) {
                // Global IDs are compared in upper case with braces, so ab12 becomes {AB12}.
                text = toUpperCase(text);
                if (!text.empty() && text.front() != '{')
                    text = "{" + text + "}";
            }
            const bool personal = settings_ && settings_->formatType == kFormatMdb;
            // Text gets the N prefix for Unicode literals, except in the kFormatMdb format; GUIDs
            // go without it.
            clause += (guid || personal ? "'" : "N'") + quoted(text) + "'";
        } else {
            std::string literal;
            // The value enters the clause without quotes, so text that is not a number is refused
            // here.
            if (!numericLiteral(value.str(), literal))
                return logNumberedMessage(log_, kORXError, kBadKeyValue, value.str(), column,
                                          description_.name.str());
            clause += literal;
        }
    }
    return 0;
}

uint32_t GeodbUpdateCursor::openUpdateCursor(const wyn::ex::UString& clause, bool recycling,
                                             com::Ptr<ICursor>& cursor)
{
    com::Ptr<IQueryFilter> filter;
    {
        com::Ptr<IUnknown> made;
        if (SUCCEEDED(CoCreateInstance(CLSID_QueryFilter, nullptr, 23, IUnknown::iid,
                                       reinterpret_cast<void**>(&made))) &&
            made && SUCCEEDED(OleRun(made)))
            filter = made;
    }
    if (!filter)
        throw com::ComError(E_POINTER, nullptr);
    (void)filter->put_WhereClause(com::Bstr(clause.utf16()).get());  // a bad clause fails the update below
    const HRESULT hr = table_->Update(filter, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor);
    // A versioned table that needs an edit session gets its own message, apart from the general
    // one with the error text.
    if (hr == fdo::E_VERSIONED_EDIT_REQUIRED)
        return logNumberedMessage(log_, kORXError, kUpdateRefusedVersioned, description_.name.str());
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kUpdateCursorFailed, description_.name.str(),
                                  hresultText(hr), getComErrorText(table_, ITable::iid));
    return 0;
}

uint32_t GeodbUpdateCursor::applyToSelectedRows(bool remove, com::Ptr<ICursor> cursor, IORXFeature& feature,
                                                const wyn::ex::UString& clause)
{
    uint32_t handled = 0;
    for (;;) {
        com::Ptr<IRow> row;
        HRESULT hr = cursor->NextRow(&row);
        // S_FALSE marks the end of the rows. It also counts as a success code, so it has to be
        // tested before the failure check. Matching no rows is a warning and returns 0.
        if (hr == S_FALSE || (SUCCEEDED(hr) && !row)) {
            if (!handled)
                limitedLog(settings_, kNoRowMatched, kORXWarning,
                           {remove ? "DELETE" : "UPDATE", description_.name.str(), clause.toUtf8()});
            return 0;
        }
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kRowWalkFailed, description_.name.str(),
                                      hresultText(hr), getComErrorText(cursor, ICursor::iid));
        if (remove) {
            // DeleteRow acts on the row that NextRow fetched last, so it must run before the next
            // fetch.
            if (FAILED(hr = cursor->DeleteRow()))
                return logNumberedMessage(log_, kORXError, kRowNotChanged, "deleting",
                                          description_.name.str(), hresultText(hr),
                                          getComErrorText(cursor, ICursor::iid));
        } else if (updateRow(feature, row, cursor)) {
            return 1;
        }
        ++handled;
    }
}

uint32_t GeodbUpdateCursor::updateRow(IORXFeature& feature, com::Ptr<IRow> row, com::Ptr<ICursor> cursor)
{
    IGeodbFeature* made = nullptr;
    if (createFeature(feature, made))
        return 1;
    // Takes ownership of the raw pointer, so the row feature is freed on each way out. A new one
    // is made for every row.
    std::unique_ptr<IGeodbFeature> rowFeature(made);
    uint32_t status = rowFeature->setRowWithCursor(row, cursor, table_);
    if (!status)
        status = rowFeature->writeFeature(feature);
    ORXObsoleteStringImp type;
    feature.getAttribute("geodb_type", type);
    int32_t oid = 0;
    // Passes the row's object ID on through the feature, so that annotation text can be linked to
    // it. If several rows match, the last one written stays.
    if (!status && hasAnnotationTextParts(feature) && type.str() != "geodb_annotation" &&
        rowFeature->getOID(oid))
        feature.setAttributeInt("geodb_linked_feature_id", oid);
    return status;
}

uint32_t GeodbUpdateCursor::applyPendingChanges()
{
    if (!pending_)
        return 0;
    com::Ptr<ICursor> cursor;
    // A failure here or in the walk below leaves the batch and pending_ as they were.
    if (uint32_t status = openUpdateCursor(pendingDeletes_, false, cursor))
        return status;
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session) || !session)
        return 1;
    // The walk wants a feature, but when deleting it doesn't read it, so an empty one will do. It
    // is destroyed before the status is tested, which frees it after a failed walk too.
    IORXFeature* scratch = session->createFeature();
    logNumberedMessage(log_, kORXInform, kRunningBatchedDeletes, description_.name.str());
    const uint32_t status = applyToSelectedRows(true, cursor, *scratch, pendingDeletes_);
    session->destroyFeature(scratch);
    if (status)
        return 1;
    pendingDeletes_ = wyn::ex::UString();
    pending_ = 0;
    return 0;
}

// The global IDs a writer that keeps them unregistered are registered again.
uint32_t GeodbUpdateCursor::finish()
{
    return preservesGlobalIds(settings_) ? registerGlobalIds(log_, table_, description_.name.str()) : 0;
}
