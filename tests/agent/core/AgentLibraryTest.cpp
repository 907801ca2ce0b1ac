// libXaAgent.so as the station loads it: by path with dlopen; loading
// registers the value types its signals carry. That the library is built
// below the station is checked with the other libraries (tests/layering).
#include <QMetaType>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "agent/api/CalibrateParameterList.h"

namespace {

TEST(AgentLibrary, LoadsAndRegistersItsSignalTypes)
{
    ASSERT_FALSE(QMetaType::fromName("CalibrateParameterList").isValid());
    void* library = dlopen(XA_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const QMetaType type = QMetaType::fromName("CalibrateParameterList");
    EXPECT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<CalibrateParameterList>());
    dlclose(library);
}

} // namespace
