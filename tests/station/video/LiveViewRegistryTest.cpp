// The two display values the live view reads when it creates its screens.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "station/video/LiveViewRegistry.h"

// Only UseOpenGL equal to 1 turns OpenGL on. The mark follows DrawOpenGLMark when that value is
// present, and otherwise follows the OpenGL result; an explicit 0 overrides it.
TEST(LiveViewRegistry, OpenGLAndMarkFlagsFollowTheValues)
{
    struct Case {
        std::map<std::string, uint32_t> values;
        bool useOpenGL;
        bool mark;
    };
    const Case cases[] = {
        {{{"UseOpenGL", 1}}, true, true},
        {{}, false, false},
        {{{"DrawOpenGLMark", 1}}, false, true},
        {{{"UseOpenGL", 1}, {"DrawOpenGLMark", 0}}, true, false},
        {{{"UseOpenGL", 2}}, false, false},
    };
    for (const Case& c : cases) {
        SetLiveViewRegistryReader([&](const std::string& name, uint32_t& value) {
            const auto found = c.values.find(name);
            if (found == c.values.end())
                return false;
            value = found->second;
            return true;
        });
        const LiveViewDisplayFlags flags = ReadLiveViewDisplayFlags();
        EXPECT_EQ(flags.useOpenGL, c.useOpenGL) << c.values.size();
        EXPECT_EQ(flags.drawOpenGLMark, c.mark) << c.values.size();
    }
    SetLiveViewRegistryReader(nullptr);
    // With no reader set, OpenGL defaults on and the mark stays off. An empty reader is different:
    // it leaves OpenGL off.
    const LiveViewDisplayFlags defaults = ReadLiveViewDisplayFlags();
    EXPECT_TRUE(defaults.useOpenGL) << "without the settings store: OpenGL";
    EXPECT_FALSE(defaults.drawOpenGLMark);
}
