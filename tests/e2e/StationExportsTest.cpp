// The station program exports the preview's TV-out members, which an outside
// TV-out manager calls (nm, as a linker would see them).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

TEST(StationExports, TheTVOutMembersAreInTheDynamicSymbolTable)
{
    std::string symbols;
    ASSERT_EQ(xatest::RunCommand(std::string("nm -DC --defined-only ") + XA_STATION_PROGRAM, &symbols), 0);
    for (const char* member : {" T CXaPreview::RegisterTVOutMgrCallback(void*, void*, int)\n",
                               " T CXaPreview::RegisterTVOutMgrCallbackEnd(void*, void*, int)\n",
                               " T CXaPreview::SetTVOutParam(unsigned long, unsigned long, _TVOUT_PARAM*)\n"})
        EXPECT_NE(symbols.find(member), std::string::npos) << member;
}
