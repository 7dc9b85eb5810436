/*
 * Stores a row's earlier parts by swapping contents between the caller's feature and features made
 * by the session, so no part is copied. begin must have succeeded before collect runs, because
 * keep appends without testing the vector.
 */
#include "dataset/geodbpendingparts.h"

#include "core/geodbutilitycenter.h"

#include "orx/iorxfeature.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxsession.h"

void GeodbPendingParts::Release::operator()(IORXFeatureVector* parts) const
{
    parts->clearAndDestroy();
    session->destroyFeatureVector(parts);
}

uint32_t GeodbPendingParts::begin(IORXLogFile* log)
{
    if (getUtilityService(log, session_))
        return 1;
    pending_ =
        std::unique_ptr<IORXFeatureVector, Release>(session_->createFeatureVector(), Release{session_});
    return pending_ ? 0 : 1;
}

bool GeodbPendingParts::takeNext(IORXFeature& feature)
{
    if (!pending_ || !pending_->count())
        return false;
    IORXFeature* earlier = pending_->removeLast();
    // What the caller's feature held before goes into the removed one and is destroyed with it.
    earlier->swapContents(feature);
    session_->destroyFeature(earlier);
    return true;
}

uint32_t GeodbPendingParts::keep(IORXFeature& feature)
{
    IORXFeature* earlier = session_->createFeature();
    if (!earlier)
        return 1;
    earlier->swapContents(feature);
    pending_->append(earlier);
    return 0;
}
