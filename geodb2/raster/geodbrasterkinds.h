// Registers the raster dataset, mosaic dataset and raster catalog kinds'
// dataset and feature makers with the dataset kinds.
#pragma once

void registerRasterKinds();
