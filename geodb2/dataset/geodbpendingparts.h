// The host features of a row that yields several, for the reading cursors:
// the last part read is handed out at once, the earlier ones are kept here
// and handed out on the following calls, last collected first.
#pragma once

#include "dataset/igeodbfeature.h"

#include <cstdint>
#include <memory>

class IORXFeature;
class IORXFeatureVector;
class IORXLogFile;
class IORXSession;

class GeodbPendingParts {
public:
    // Takes a feature vector of the host's session; 1 when there is none.
    [[nodiscard]] uint32_t begin(IORXLogFile* log);
    // Moves the part kept last into the feature; false when none is kept.
    bool takeNext(IORXFeature& feature);
    // Reads the row feature's further parts, keeping each earlier one, so
    // that the feature ends holding the last; finishPart is applied to each
    // further part once read.
    template <class FinishPart>
    [[nodiscard]] uint32_t collect(IGeodbFeature& rowFeature, IORXFeature& feature, FinishPart finishPart)
    {
        while (rowFeature.isDone() != 1) {
            if (keep(feature) || rowFeature.fetchFeature(feature))
                return 1;
            finishPart(feature);
        }
        return 0;
    }

private:
    // Gives the kept parts and their vector back to the session.
    struct Release {
        IORXSession* session;
        void operator()(IORXFeatureVector* parts) const;
    };

    // Moves the feature's contents into a new kept part.
    [[nodiscard]] uint32_t keep(IORXFeature& feature);

    IORXSession* session_ = nullptr;
    std::unique_ptr<IORXFeatureVector, Release> pending_;
};
