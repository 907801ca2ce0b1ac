#pragma once
// A shared library loaded at run time (LoadLibrary / GetProcAddress /
// FreeLibrary on Windows), unloaded when the object goes.
//
// The station loads its outside libraries by their Windows names ("<name>.dll");
// here they are "lib<name>.so", loaded by full path from the folder of the
// binary that carries this code (the program, where the build and the
// installation put them), never along the loader's search path, so that no
// library of the same name elsewhere is picked up.
#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Unload(); }
    DynamicLibrary(DynamicLibrary&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // "swscale-0.dll" (or "swscale-0") -> "libswscale-0.so"; a name that already
    // ends in ".so" is kept.
    static std::string FileNameFor(const std::string& windowsName);

    // True when the library is now loaded; a library already held is unloaded
    // first.
    bool Load(const std::string& windowsName);
    bool IsLoaded() const { return m_handle != nullptr; }
    void Unload();

    // Null when the library is not loaded or lacks the export.
    void* Symbol(const char* name) const;
    template <typename Function>
    Function Entry(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* m_handle = nullptr;
};

} // namespace platform
