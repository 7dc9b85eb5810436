/*
 * Reads from an annotation feature class its reference scale, the length of its map unit in metres
 * and the class extension that leads to the display transformation. initialize fills this state
 * and has to return 0 before the other results count, since unit conversion uses both numbers and
 * getDisplayTransformation asks the stored extension. That lookup waits for the first request
 * after initialize.
 */
#include "annotation/geodbannodisplayhelper.h"

#include "core/comresult.h"
#include "core/geodbkeywordtables.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/geodbspatialreference.h"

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
    // Forgets the transformation of an earlier class, so that the next request asks the new
    // extension.
    transformationRead_ = false;
    displayTransformation_ = nullptr;
    const std::string table = owner_ ? owner_->currentTableName.str() : std::string();
    com::Ptr<IFeatureClass> featureClass(classDataset);
    com::Ptr<ISpatialReference> reference;
    if (featureClass) {
        if (com::Ptr<IGeoDataset> geo(featureClass); geo) {
            noteComResult(geo->get_SpatialReference(&reference), log_);
        } else {
            // A class that does not offer IGeoDataset itself takes the reference of the feature
            // dataset that holds it.
            com::Ptr<IFeatureDataset> dataset;
            noteComResult(featureClass->get_FeatureDataset(&dataset), log_);
            if (com::Ptr<IGeoDataset> parent(dataset); parent)
                noteComResult(parent->get_SpatialReference(&reference), log_);
        }
    }
    if (!reference)
        logNumberedMessage(log_, kORXWarning, kNoSpatialReference, table);
    if (featureClass) {
        com::Ptr<IUnknown> extension;
        noteComResult(featureClass->get_Extension(&extension), log_);
        annoClassExtension_ = com::Ptr<IAnnoClass>(extension);
    }
    if (!annoClassExtension_)
        return logNumberedMessage(log_, kORXError, kNoAnnotationClassExtension, table);
    double scale = 0.0;
    static_cast<void>(annoClassExtension_->get_ReferenceScale(&scale));
    // A scale of 0 would turn every converted length into 0, so 1 stands in for it.
    referenceScale_ = scale == 0.0 ? 1.0 : scale;
    GeodbSpatialReference wrapped;
    wrapped.setSpatialReference(reference);
    // An unknown coordinate system has no unit of its own, so the extension's reference scale
    // units supply the metres.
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
            noteComResult(display->get_Display(&screen), log_);
            if (screen) {
                com::Ptr<IDisplayTransformation> transformation;
                noteComResult(screen->get_DisplayTransformation(&transformation), log_);
                displayTransformation_ = transformation;
            }
        }
        // Set even when no display was found, so a null result is remembered too and not looked up
        // again.
        transformationRead_ = true;
    }
    return displayTransformation_;
}
