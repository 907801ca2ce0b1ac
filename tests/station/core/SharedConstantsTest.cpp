#include <gtest/gtest.h>

#include "common/SharedConstants.h"
#include "station/core/PosTextMarkers.h"

TEST(SharedConstants, ValuesAndOrder)
{
    EXPECT_EQ(kPosSourceCategory, "POS");
    EXPECT_TRUE(kEmptyText.empty());
    EXPECT_EQ(PosTextMarkers::kStart, QStringLiteral("[# Start #]"));
    EXPECT_EQ(PosTextMarkers::kEnd, QStringLiteral("[# End #]"));
    EXPECT_EQ(PosTextMarkers::kNull, QStringLiteral("[# NULL #]"));
    EXPECT_EQ(PosTextMarkers::kLineSeparators[0], QStringLiteral("\r\n"));
    EXPECT_EQ(PosTextMarkers::kLineSeparators[1], QStringLiteral("\n"));
    // Copied from the markers during static initialisation, so they must
    // already hold their text when the pair is built.
    EXPECT_EQ(PosTextMarkers::kMarkerPair[0], PosTextMarkers::kStart);
    EXPECT_EQ(PosTextMarkers::kMarkerPair[1], PosTextMarkers::kEnd);
}
