// GeodbPlainDataset: what the dataset kinds that are no table (relationship
// classes, raster and mosaic datasets) answer alike: the name and kind code
// they were made with, no versioning, and no shape or object-ID field.
#pragma once

#include "dataset/igeodbdataset.h"

#include "core/orxobsoletestringimp.h"

#include <cstdint>

class IORXLogFile;
class IORXString;

class GeodbPlainDataset : public IGeodbDataset {
public:
    bool getDatasetFlag() override { return false; }
    const IORXString& getShapeFieldName() override { return noField_; }
    const IORXString& getName() override { return name_; }
    int32_t getDatasetKind() override { return kind_; }
    ORXObsoleteStringImp getOIDFieldName() override { return noField_; }

protected:
    GeodbPlainDataset(IORXLogFile* log, const IORXString& name, int32_t kind)
        : log_(log), name_(name), kind_(kind)
    {
    }

    IORXLogFile* log_;
    ORXObsoleteStringImp name_;
    int32_t kind_;

private:
    const ORXObsoleteStringImp noField_;
};
