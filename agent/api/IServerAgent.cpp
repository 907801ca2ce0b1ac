/*
 * Gives IServerAgent's virtual destructor its one out-of-line definition.
 */
#include "agent/api/IServerAgent.h"

IServerAgent::~IServerAgent() = default;
