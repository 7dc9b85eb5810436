/*
 * Each field has two flags, and two counts keep their totals, so finding out whether any field is
 * stale needs no scan. A successful take resets them all, while beginRow clears only the current
 * row's half.
 */
#include "dataset/geodbreusedrowbuffer.h"

#include "arcobjects/geodatabase.h"

#include <algorithm>

bool GeodbReusedRowBuffer::take(com::Ptr<IRowBuffer> buffer)
{
    buffer_ = nullptr;
    initial_.clear();
    com::Ptr<IFields> fields;
    LONG count = 0;
    if (!buffer || FAILED(buffer->get_Fields(&fields)) || !fields || FAILED(fields->get_FieldCount(&count)))
        return false;
    initial_.resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i)
        if (FAILED(buffer->get_Value(i, initial_[static_cast<size_t>(i)].out())))
            return false;
    holdsRowValue_.assign(initial_.size(), 0);
    writtenThisRow_.assign(initial_.size(), 0);
    heldCount_ = writtenCount_ = 0;
    // Kept only after every initial value has been read, so a failure part-way leaves buffer()
    // null.
    buffer_ = buffer;
    return true;
}

void GeodbReusedRowBuffer::beginRow()
{
    std::fill(writtenThisRow_.begin(), writtenThisRow_.end(), 0);
    writtenCount_ = 0;
}

bool GeodbReusedRowBuffer::isStale(LONG index) const
{
    return holds(index) && holdsRowValue_[static_cast<size_t>(index)] &&
           !writtenThisRow_[static_cast<size_t>(index)];
}

void GeodbReusedRowBuffer::noteRestored(LONG index)
{
    if (!holds(index) || !holdsRowValue_[static_cast<size_t>(index)])
        return;
    // If one row writes fields 0 and 1 and the next only 0, the counts are 2 and 1; restoring
    // field 1 makes both 1.
    holdsRowValue_[static_cast<size_t>(index)] = 0;
    --heldCount_;
}
