// GeodbReusedRowBuffer: the one row buffer a buffered insert into a table
// fills for every row.  The insert cursor copies a buffer's values when a
// row is inserted, so the buffer can be filled again; the fields a row
// leaves unwritten get the buffer's first values back, so that no value of
// one row shows in the next.
#pragma once

#include "com/ptr.h"
#include "com/variant.h"

#include <cstdint>
#include <vector>

struct IRowBuffer;

class GeodbReusedRowBuffer {
public:
    // Takes a fresh buffer and keeps its values as the ones to restore;
    // false (and no buffer kept) when they cannot be read.
    [[nodiscard]] bool take(com::Ptr<IRowBuffer> buffer);
    com::Ptr<IRowBuffer> buffer() const { return buffer_; }

    // A row begins: no field has been written for it yet.
    void beginRow();
    // Inline: noted for every field of every row.
    void noteWritten(LONG index)
    {
        if (!holds(index))
            return;
        const size_t at = static_cast<size_t>(index);
        if (!writtenThisRow_[at]) {
            writtenThisRow_[at] = 1;
            ++writtenCount_;
        }
        if (!holdsRowValue_[at]) {
            holdsRowValue_[at] = 1;
            ++heldCount_;
        }
    }
    // Whether the field holds a value an earlier row wrote and the current
    // row did not: its first value must go back before the row is inserted.
    [[nodiscard]] bool isStale(LONG index) const;
    // Whether any field is stale: most rows write every field they hold.
    [[nodiscard]] bool anyStale() const { return heldCount_ > writtenCount_; }
    const VARIANT& initialValue(LONG index) const { return initial_[static_cast<size_t>(index)]; }
    void noteRestored(LONG index);

private:
    bool holds(LONG index) const { return index >= 0 && static_cast<size_t>(index) < initial_.size(); }

    com::Ptr<IRowBuffer> buffer_;
    std::vector<com::Variant> initial_;
    // By field index: whether the field holds a value written by a row,
    // and whether the current row wrote it (bytes, not bits: they are set
    // and read for every field of every row).
    std::vector<uint8_t> holdsRowValue_;
    std::vector<uint8_t> writtenThisRow_;
    // How many fields hold a row's value, and how many of them the current
    // row wrote (a field written is held).
    size_t heldCount_ = 0;
    size_t writtenCount_ = 0;
};
