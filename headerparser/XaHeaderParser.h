#pragma once
// The four C exports of libXaHeaderParser.so. The station loads the library by
// name and resolves them with dlsym; the types below are for that.
#include "headerparser/IH264Parser.h"
#include "headerparser/IH265Parser.h"

#if defined(XA_HEADERPARSER_BUILD)
#define XA_HEADERPARSER_API __attribute__((visibility("default")))
#else
#define XA_HEADERPARSER_API
#endif

extern "C" {

// A new parser, or null when memory runs out. The caller owns it until it
// hands it to the matching release export.
XA_HEADERPARSER_API IH264Parser* CreateH264Parser();
XA_HEADERPARSER_API IH265Parser* CreateH265Parser();

// Deletes *parser when it is a parser of this library and sets *parser to
// null; anything else (a null address, a null pointer) is left alone.
XA_HEADERPARSER_API void ReleaseH264Parser(IH264Parser** parser);
XA_HEADERPARSER_API void ReleaseH265Parser(IH265Parser** parser);

} // extern "C"

using CreateH264ParserFn = IH264Parser* (*)();
using ReleaseH264ParserFn = void (*)(IH264Parser**);
using CreateH265ParserFn = IH265Parser* (*)();
using ReleaseH265ParserFn = void (*)(IH265Parser**);

// The library's file name on this platform, looked up in the program's folder.
inline constexpr const char* kXaHeaderParserFileName = "libXaHeaderParser.so";
