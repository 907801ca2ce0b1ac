#pragma once
// xaspclient --agent: the same kind of run through the station's agent facade
// (the agent library, libXaAgent.so from the program folder or --library)
// instead of the XASP client.
//
//   xaspclient --agent [--library FILE] [-h host] [-p port] [-t ms]
//              --user U --password P OPERATION [arguments]
//
// Operations: login; cameras; profiles camera=S:D;
// live camera=S:D uri=U --frames N --out F.yuv (N decoded pictures, I420,
// appended one after another); playback camera=S:D start=U end=U --frames N
// --out F (N recorded packets from Unix time U on, each a 12-byte packet
// record and the packet). Outputs are "Key: value" lines, then
// "Result: n", and nothing else: the agent library's texts go to standard
// error, one line each (AgentTextLines.h). Exit status as the XASP mode's.

// True when the arguments ask for the agent mode.
bool IsAgentMode(int argc, char** argv);
int RunAgentMode(int argc, char** argv);
