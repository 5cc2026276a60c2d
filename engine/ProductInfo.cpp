/*
 * Fills every field of the product record, so the window figures here replace the defaults
 * declared in the header.
 */
#include "engine/ProductInfo.h"

ProductInfo makeProductInfo()
{
    ProductInfo info;
    info.productName = "K27 Compressor";
    info.version = "1.2.1";
    info.makerName = "Morvek Audio";
    info.makerFolder = "MorvekAudio";
    info.initialHeightFraction = 0.55f;
    info.aspectRatio = 1.56f;
    info.menuBarHeightFraction = 0.1f;
    info.minWidth = 540.0f;
    info.maxWidth = 1780.0f;
    return info;
}
