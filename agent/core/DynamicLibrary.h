#pragma once
// The one way the agents load an outside library by name: "xaclientengine"
// becomes build/bin/libxaclientengine.so, taken from the program's folder
// (or, when a sibling module is named and loaded, from that module's folder).
// The handle is null when loading failed; owners look their exports up in
// it and treat a null at either step as the component being unavailable.
// The object owns its handle alone and closes it when it goes.
#include <string>

class CDynamicLibrary {
public:
    // Names and paths are limited as on the original platform.
    static constexpr size_t kMaxPath = 260;

    // `name` is a base name without extension; a name with "/" or "..", an
    // empty name or one too long gives a null handle. `siblingModule` (may be
    // null) names another library by its base name.
    explicit CDynamicLibrary(const char* name, const char* siblingModule = nullptr);
    ~CDynamicLibrary();
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

    // Null when the library or the export is missing.
    void* Symbol(const char* exportName) const;
    template <typename Function>
    Function Entry(const char* exportName) const
    {
        return reinterpret_cast<Function>(Symbol(exportName));
    }

    // The file a base name becomes ("xaclientengine" -> "libxaclientengine.so");
    // empty for a name that is refused.
    static std::string FileNameOf(const char* name);
    // The full path the constructor loads (or would load); empty when refused.
    static std::string LoadTargetOf(const char* name, const char* siblingModule);

    // The module handle (dlopen), null when loading failed.
    void* m_hModule = nullptr;
};
