#pragma once
// Holds the header parser library libXaHeaderParser.so, loaded from the folder
// of the binary that carries the station code, and its H.265 exports. The
// library stays loaded for the life of the object.
#include "headerparser/XaHeaderParser.h"

#include <string>

class CH265ParserCreator {
public:
    // Loads libXaHeaderParser.so beside the binary holding this code.
    CH265ParserCreator();
    // Loads the library from a given path (tests point this at a missing file).
    explicit CH265ParserCreator(const std::string& libraryPath);
    ~CH265ParserCreator();
    CH265ParserCreator(const CH265ParserCreator&) = delete;
    CH265ParserCreator& operator=(const CH265ParserCreator&) = delete;

    // True when the library is loaded and has both H.265 exports.
    bool IsLoaded() const { return m_create != nullptr && m_release != nullptr; }

    // A new parser, or null without the library. Hand it back to Release.
    IH265Parser* Create() const;
    void Release(IH265Parser** parser) const;

    // Where the default constructor looks for the library.
    static std::string DefaultLibraryPath();

private:
    void* m_module = nullptr;
    CreateH265ParserFn m_create = nullptr;
    ReleaseH265ParserFn m_release = nullptr;
};
