#pragma once
// The streaming engine as the agents reach it: loaded by name, one live
// player made by its export and deleted with the object.
#include <gtest/gtest.h>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"

namespace xatest {

struct LoadedEngine {
    LoadedEngine()
    {
        const auto create = library.Entry<CreateLiveViewPlayerFunction>(kCreateLiveViewPlayerExport);
        EXPECT_NE(create, nullptr);
        if (create != nullptr)
            player = create();
    }
    ~LoadedEngine() { delete player; }
    LoadedEngine(const LoadedEngine&) = delete;
    LoadedEngine& operator=(const LoadedEngine&) = delete;

    CDynamicLibrary library{kEngineLibraryName};
    ILiveViewPlayer* player = nullptr;
};

} // namespace xatest
