#pragma once
// xaagentctl's exit status, the same for every command.
#include <stdsoap2.h>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoAnswer = 2;
constexpr int kExitUsage = 64;

// An agent result of a SOAP call that no server answered: the connection
// failed (refused, timed out, or the host does not resolve: SOAP_TCP_ERROR)
// or the reply ended before it was whole (SOAP_EOF).
inline bool IsNoAnswerResult(int result)
{
    return result == SOAP_TCP_ERROR || result == SOAP_EOF;
}
