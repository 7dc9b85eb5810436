// The workspace operations a write context drives.  The contexts never call
// the geodatabase themselves: the workspace starts and ends edit sessions,
// edit operations and numbered transactions, flushes its writing cursors,
// and logs its own message when one of them fails.
#pragma once

#include <cstdint>
#include <string>

class GeodbContextWorkspace {
public:
    virtual ~GeodbContextWorkspace() = default;
    [[nodiscard]] virtual uint32_t startEditing() = 0;
    [[nodiscard]] virtual uint32_t startEditOperation() = 0;
    // Saves the open edit operation.
    [[nodiscard]] virtual uint32_t stopEditOperation() = 0;
    [[nodiscard]] virtual uint32_t abortEditOperation() = 0;
    // Saves the edit session (save 1) or discards it (0).
    [[nodiscard]] virtual uint32_t stopEditing(bool save) = 0;
    virtual bool isBeingEdited() = 0;
    [[nodiscard]] virtual uint32_t startTransaction(uint32_t number) = 0;
    [[nodiscard]] virtual uint32_t commitTransaction(uint32_t number) = 0;
    [[nodiscard]] virtual uint32_t rollbackTransaction(uint32_t number) = 0;
    [[nodiscard]] virtual uint32_t flushWritingCursors() = 0;
    [[nodiscard]] virtual uint32_t flushPendingUpdates() = 0;
    // The format type name the workspace was opened for (narrow text).
    virtual std::string contextFormatTypeName() const = 0;
};
