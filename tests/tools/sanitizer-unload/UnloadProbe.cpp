// unload_probe LIBRARY hold|opencl: loads the library, makes it allocate
// (hold: our test library's XaTestHoldMemory; opencl: the loader's
// clGetPlatformIDs, which reads the installed runtimes), unloads it and ends.
// LeakSanitizer then reports what the library left behind, or nothing.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: unload_probe LIBRARY hold|opencl\n");
        return 2;
    }
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "unload_probe: %s\n", ::dlerror());
        return 2;
    }
    if (std::strcmp(argv[2], "hold") == 0) {
        using Hold = void (*)();
        reinterpret_cast<Hold>(::dlsym(library, "XaTestHoldMemory"))();
    } else {
        using GetPlatformIDs = int32_t (*)(uint32_t, void**, uint32_t*);
        uint32_t count = 0;
        reinterpret_cast<GetPlatformIDs>(::dlsym(library, "clGetPlatformIDs"))(0, nullptr, &count);
    }
    if (::dlclose(library) != 0 || ::dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fprintf(stderr, "unload_probe: the library stayed loaded\n");
        return 2;
    }
    // LeakSanitizer ends a leaking process without flushing its streams.
    std::printf("unloaded\n");
    std::fflush(stdout);
    return 0;
}
