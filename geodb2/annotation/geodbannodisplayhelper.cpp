#include "annotation/geodbannodisplayhelper.h"

#include "core/geodbkeywordtables.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "workspace/geodbspatialreference.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/table.h"
#include "orx/iorxlogfile.h"

GeodbAnnoDisplayHelper::GeodbAnnoDisplayHelper(IORXLogFile* log, GeodbReaderSettings* owner)
    : log_(log), owner_(owner)
{
}

GeodbAnnoDisplayHelper::~GeodbAnnoDisplayHelper() = default;

uint32_t GeodbAnnoDisplayHelper::initialize(com::Ptr<IDataset> classDataset)
{
    transformationRead_ = false;
    displayTransformation_ = nullptr;
    const std::string table = owner_ ? owner_->currentTableName.str() : std::string();
    com::Ptr<IFeatureClass> featureClass(classDataset);
    com::Ptr<ISpatialReference> reference;
    if (featureClass) {
        if (com::Ptr<IGeoDataset> geo(featureClass); geo) {
            geo->get_SpatialReference(&reference);
        } else {
            com::Ptr<IFeatureDataset> dataset;
            featureClass->get_FeatureDataset(&dataset);
            if (com::Ptr<IGeoDataset> parent(dataset); parent)
                parent->get_SpatialReference(&reference);
        }
    }
    if (!reference)
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, table);
    if (featureClass) {
        com::Ptr<IUnknown> extension;
        featureClass->get_Extension(&extension);
        annoClassExtension_ = com::Ptr<IAnnoClass>(extension);
    }
    if (!annoClassExtension_)
        return logNumberedMessage(log_, kORXError, kNoAnnotationClassExtension, table);
    double scale = 0.0;
    static_cast<void>(annoClassExtension_->get_ReferenceScale(&scale));
    referenceScale_ = scale == 0.0 ? 1.0 : scale;
    GeodbSpatialReference wrapped;
    wrapped.setSpatialReference(reference);
    if (com::Ptr<IUnknownCoordinateSystem>(reference)) {
        LONG units = 0;
        static_cast<void>(annoClassExtension_->get_ReferenceScaleUnits(&units));
        metresPerUnit_ = unitToMetres(units);
    } else {
        metresPerUnit_ = wrapped.metresPerUnit();
    }
    return 0;
}

com::Ptr<IDisplayTransformation> GeodbAnnoDisplayHelper::getDisplayTransformation()
{
    if (!transformationRead_) {
        if (com::Ptr<IAnnoClassDisplay> display(annoClassExtension_); display) {
            com::Ptr<IDisplay> screen;
            display->get_Display(&screen);
            if (screen) {
                com::Ptr<IDisplayTransformation> transformation;
                screen->get_DisplayTransformation(&transformation);
                displayTransformation_ = transformation;
            }
        }
        transformationRead_ = true;
    }
    return displayTransformation_;
}
