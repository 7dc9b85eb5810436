// Walking the rows of a search.
#pragma once

#include "arcobjects/row.h"
#include "com/ptr.h"

namespace aoengine {

// Visits each row the cursor gives, in order; stops at the first failure of
// the cursor or of the visit, which it returns.
template <class Visit>
HRESULT eachCursorRow(ICursor* cursor, Visit visit)
{
    for (;;) {
        com::Ptr<IRow> row;
        const HRESULT hr = cursor->NextRow(&row);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE || !row)
            return S_OK;
        if (HRESULT visited = visit(row.GetInterfacePtr()); FAILED(visited))
            return visited;
    }
}

}  // namespace aoengine
