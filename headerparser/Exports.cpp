// The library's only entry points. Everything else is hidden, so a program that
// carries its own copy of the bit reader never mixes it up with this one.
#include "headerparser/XaHeaderParser.h"

#include "headerparser/H264Parser.h"
#include "headerparser/H265Parser.h"

#include <new>

namespace {

// Deletes only parsers this library made: the caller's pointer may hold an
// object of another implementation of the interface.
template <typename Concrete, typename Interface>
void ReleaseParser(Interface** parser)
{
    if (parser == nullptr || *parser == nullptr)
        return;
    auto* own = dynamic_cast<Concrete*>(*parser);
    if (own == nullptr)
        return;
    delete own;
    *parser = nullptr;
}

} // namespace

extern "C" {

IH264Parser* CreateH264Parser()
{
    return new (std::nothrow) CH264Parser();
}

void ReleaseH264Parser(IH264Parser** parser)
{
    ReleaseParser<CH264Parser>(parser);
}

IH265Parser* CreateH265Parser()
{
    return new (std::nothrow) CH265Parser();
}

void ReleaseH265Parser(IH265Parser** parser)
{
    ReleaseParser<CH265Parser>(parser);
}

} // extern "C"
