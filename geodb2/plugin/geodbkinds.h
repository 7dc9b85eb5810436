// The dataset kinds that live above the dataset folder register their
// makers once, before a reader or writer makes its first dataset.
#pragma once

void registerGeodbKinds();
