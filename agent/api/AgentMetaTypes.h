#pragma once
// Registers the value types that agent signals carry under the names the
// string-based connects use. Safe to call more than once; the agent library
// calls it when it is loaded.
void RegisterAgentMetaTypes();
