#pragma once
// How the generated allocators of the polymorphic schema classes compare an
// xsi:type text with the names of the derived classes they can make.

struct soap;

namespace xasoap {

// SOAP_OK when `type` names the schema class `name`: the text after the
// prefix and its colon (or the whole text when it has none) equals the name,
// letter case included. The prefix is not resolved: the servers' schema types
// are in no namespace, yet peers write them bare, as "np:Stop" or behind any
// prefix of their own. An empty text, another case or a name behind two
// colons names no class (SOAP_TAG_MISMATCH), so the allocator falls back to
// the declared class.
int MatchXsiTypeName(soap* context, const char* type, const char* name);

} // namespace xasoap
