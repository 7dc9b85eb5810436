#include "workspace/geodbreadingdatasets.h"

#include "core/geodbformattypes.h"

// The dataset classes are not part of the plug-in yet: no kind is read and
// the workspace owns no cursors or write contexts.

uint32_t datasetKindOf(const IORXString&, IORXLogFile*, GeodbReaderSettings*, com::Ptr<IDataset>)
{
    return kKindInvalid;
}

IGeodbDataset* makeReadingDataset(uint32_t, const IORXString&, IORXLogFile*, const std::string&,
                                  GeodbReaderSettings*)
{
    return nullptr;
}

uint32_t initializeDatasetForReading(IGeodbDataset*, com::Ptr<IDataset>) { return 1; }

void deleteDataset(IGeodbDataset*) {}

uint32_t finishCursor(IGeodbCursor*) { return 0; }

void deleteCursor(IGeodbCursor*) {}

uint32_t finishContext(IGeodbContext*, uint32_t) { return 0; }

void deleteContext(IGeodbContext*) {}
