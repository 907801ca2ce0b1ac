#pragma once
// The OpenCL runtime library held by the wrapper, with the version of its
// file. Loaded with dlopen by its file name along the system's search path
// (LD_LIBRARY_PATH, the loader cache): the runtime is the machine's, not one
// shipped beside the program. Unloaded when the object goes.
#include <cstdint>
#include <string>

class CVersionedLibrary {
public:
    // Loads the library; IsLoaded() tells whether that worked.
    explicit CVersionedLibrary(const std::string& fileName);
    ~CVersionedLibrary();
    CVersionedLibrary(const CVersionedLibrary&) = delete;
    CVersionedLibrary& operator=(const CVersionedLibrary&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    // Null when the library is not loaded or lacks the name.
    void* Symbol(const char* name) const;

    // The file's version (its version section); 0.0.0.0 when the library is
    // not loaded or its file carries none, as the ICD loaders do.
    uint32_t Major() const { return m_major; }
    uint32_t Minor() const { return m_minor; }
    uint32_t Build() const { return m_build; }
    uint32_t Revision() const { return m_revision; }

private:
    void ReadVersion();

    void* m_module = nullptr;
    uint32_t m_major = 0;
    uint32_t m_minor = 0;
    uint32_t m_build = 0;
    uint32_t m_revision = 0;
};
