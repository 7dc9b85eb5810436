// Registers the classic annotation, Pro annotation and dimension kinds'
// dataset and feature makers with the dataset kinds.
#pragma once

void registerAnnotationKinds();
