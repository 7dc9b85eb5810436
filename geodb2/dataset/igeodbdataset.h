// The interface every dataset the reader reads from or the writer writes
// into is driven through: tables, feature classes, annotation and dimension
// classes, relationship classes, rasters, mosaic datasets and
// knowledge-graph tables.  The virtual operations are in the slot order all
// classes and callers share; do not reorder them.
//
// Statuses: 0 success, otherwise 1 or the number of the error just logged.
// Text accessors return a host string held by the object, valid for its
// life.  A ready flag tells the reader whether the feature it handed in was
// filled (true) or the dataset is to be skipped (false).
#pragma once

#include "core/geodbinterface.h"
#include "core/orxobsoletestringimp.h"

#include "com/ptr.h"

#include <cstdint>

struct IDataset;
struct IUnknown;
class IORXFeature;
class IORXString;

class IGeodbDataset : public GeodbInterface {
public:
    // True when the dataset is registered as versioned.
    virtual bool getDatasetFlag() = 0;  //  1
    // Binds the object to an existing ArcObjects dataset.
    [[nodiscard]] virtual uint32_t open(com::Ptr<IDataset> dataset) = 0;                      //  2
    virtual const IORXString& getShapeFieldName() = 0;                                        //  3
    [[nodiscard]] virtual uint32_t initializeForReading(com::Ptr<IDataset> dataset) = 0;      //  4
    [[nodiscard]] virtual uint32_t getSchema(IORXFeature& feature, bool& ready) = 0;          //  5
    [[nodiscard]] virtual uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) = 0;  //  6
    [[nodiscard]] virtual uint32_t getMetadata(IORXFeature& feature, bool& ready) = 0;        //  7
    virtual const IORXString& getName() = 0;                                                  //  8
    // The dataset kind code: 1 point ... 10 table ... 23.
    virtual int32_t getDatasetKind() = 0;  //  9
    // SQL privilege mask; 0 when the dataset gives none.
    [[nodiscard]] virtual uint32_t getPrivileges() = 0;  // 10
    // The object-ID field name (called getNameCopy where the table's reading
    // side is described).
    virtual ORXObsoleteStringImp getOIDFieldName() = 0;  // 11
    virtual bool isOpen() = 0;                           // 12
    // Creates the dataset in the geodatabase.
    [[nodiscard]] virtual uint32_t create() = 0;                                          // 13
    [[nodiscard]] virtual uint32_t initializeForWriting(com::Ptr<IDataset> dataset) = 0;  // 14
    // Prepares a dataset that is to be created; workspace: the Esri
    // workspace object it is created in.
    [[nodiscard]] virtual uint32_t defineForWriting(IORXFeature& schema,
                                                    com::Ptr<IUnknown> workspace) = 0;  // 15
};
