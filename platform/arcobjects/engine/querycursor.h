// The cursor of a query definition: rows of a SELECT over one or more
// tables, each row with the fields the query names.
#pragma once

#include "arcobjects/engine/rowobject.h"
#include "arcobjects/row.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class Workspace;

class QueryCursor : public com::Object<QueryCursor, ICursor, ISupportErrorInfo> {
public:
    static HRESULT open(Workspace& workspace, const std::u16string& subFields, const std::u16string& tables,
                        const std::u16string& whereClause, ICursor** out);

    QueryCursor(Workspace& workspace, Statement statement, std::shared_ptr<DatasetRecord> schema);

    HRESULT get_Fields(IFields** fields) override;
    HRESULT FindField(BSTR name, LONG* index) override;
    HRESULT NextRow(IRow** row) override;
    HRESULT UpdateRow(IRow* row) override;
    HRESULT DeleteRow() override;
    HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) override;
    HRESULT Flush() override;

private:
    com::Ptr<IWorkspace> workspaceRef_;
    Statement statement_;
    std::shared_ptr<DatasetRecord> schema_;
    com::Ptr<IFields> fields_;
    int oidColumn_ = -1;
    bool done_ = false;
    // A failed step is final: stepping again would start the query over.
    HRESULT failure_ = S_OK;
    std::string failureText_;
};

}  // namespace aoengine
