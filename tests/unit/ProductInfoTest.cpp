/*
 * Checks that makeProductInfo fills every field with the product's values and that a
 * default-constructed ProductInfo has empty strings but nonzero layout fallbacks. It then checks
 * that copy construction and assignment give equal records that change independently.
 */
#include "engine/ProductInfo.h"

#include <gtest/gtest.h>

namespace
{
// EXPECT_EQ is used even for the float fields, because a copy must reproduce each value exactly.
void expectSameRecord(const ProductInfo& a, const ProductInfo& b)
{
    EXPECT_EQ(a.productName, b.productName);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.makerName, b.makerName);
    EXPECT_EQ(a.makerFolder, b.makerFolder);
    EXPECT_EQ(a.initialHeightFraction, b.initialHeightFraction);
    EXPECT_EQ(a.aspectRatio, b.aspectRatio);
    EXPECT_EQ(a.menuBarHeightFraction, b.menuBarHeightFraction);
    EXPECT_EQ(a.minWidth, b.minWidth);
    EXPECT_EQ(a.maxWidth, b.maxWidth);
}
} // namespace

TEST(ProductInfo, FilledAndDefaultRecords)
{
    const auto info = makeProductInfo();
    EXPECT_EQ(info.productName, "K27 Compressor");
    EXPECT_EQ(info.version, "1.2.1");
    EXPECT_EQ(info.makerName, "Morvek Audio");
    EXPECT_EQ(info.makerFolder, "MorvekAudio");
    EXPECT_FLOAT_EQ(info.initialHeightFraction, 0.55f);
    EXPECT_FLOAT_EQ(info.aspectRatio, 1.56f);
    EXPECT_FLOAT_EQ(info.menuBarHeightFraction, 0.1f);
    EXPECT_FLOAT_EQ(info.minWidth, 540.0f);
    EXPECT_FLOAT_EQ(info.maxWidth, 1780.0f);

    // Width limits 500 to 1700 and aspect ratio 1.61 are what a record gets when nothing fills it.
    const ProductInfo empty;
    EXPECT_TRUE(empty.productName.isEmpty() && empty.version.isEmpty());
    EXPECT_TRUE(empty.makerName.isEmpty() && empty.makerFolder.isEmpty());
    EXPECT_FLOAT_EQ(empty.initialHeightFraction, 0.75f);
    EXPECT_FLOAT_EQ(empty.aspectRatio, 1.61f);
    EXPECT_FLOAT_EQ(empty.menuBarHeightFraction, 0.09f);
    EXPECT_FLOAT_EQ(empty.minWidth, 500.0f);
    EXPECT_FLOAT_EQ(empty.maxWidth, 1700.0f);
}

TEST(ProductInfo, CopiesAreIndependent)
{
    const auto original = makeProductInfo();
    ProductInfo copy(original);
    expectSameRecord(copy, original);

    ProductInfo assigned;
    assigned = original;
    expectSameRecord(assigned, original);

    // Changing the copy must leave both the original and the assigned record as they were.
    copy.productName = "Changed";
    EXPECT_EQ(original.productName, "K27 Compressor");
    EXPECT_EQ(assigned.productName, "K27 Compressor");
}
