#pragma once
// Socket error numbers as the station's callers know them. Receive and send
// failures are thrown as a plain int carrying the Winsock number of the
// failure (or 0 for a time-out); the XASP and text-session clients and the
// command service compare against these values, so the Linux errno of a
// failure is translated before it is thrown or stored.
namespace xanet {

inline constexpr int kTimedOutThrow = 0;        // a wait ran out (thrown as 0)
inline constexpr int kWsaInterrupted = 10004;   // WSAEINTR
inline constexpr int kWsaAccess = 10013;        // WSAEACCES
inline constexpr int kWsaInvalid = 10022;       // WSAEINVAL
inline constexpr int kWsaTooManySockets = 10024; // WSAEMFILE
inline constexpr int kWsaWouldBlock = 10035;    // WSAEWOULDBLOCK
inline constexpr int kWsaInProgress = 10036;    // WSAEINPROGRESS
inline constexpr int kWsaNotSocket = 10038;     // WSAENOTSOCK
inline constexpr int kWsaMsgSize = 10040;       // WSAEMSGSIZE: a head over the cap
inline constexpr int kWsaAddrInUse = 10048;     // WSAEADDRINUSE
inline constexpr int kWsaAddrNotAvail = 10049;  // WSAEADDRNOTAVAIL
inline constexpr int kWsaNetDown = 10050;       // WSAENETDOWN
inline constexpr int kWsaNetUnreach = 10051;    // WSAENETUNREACH
inline constexpr int kWsaConnAborted = 10053;   // WSAECONNABORTED
inline constexpr int kWsaConnReset = 10054;     // WSAECONNRESET: also "the peer closed"
inline constexpr int kWsaNoBufs = 10055;        // WSAENOBUFS
inline constexpr int kWsaNotConnected = 10057;  // WSAENOTCONN
inline constexpr int kWsaShutdown = 10058;      // WSAESHUTDOWN
inline constexpr int kWsaTimedOut = 10060;      // WSAETIMEDOUT: connect time-out
inline constexpr int kWsaConnRefused = 10061;   // WSAECONNREFUSED
inline constexpr int kWsaHostUnreach = 10065;   // WSAEHOSTUNREACH

// The Winsock number of a Linux errno. A broken pipe (the peer has gone) is
// reported as 10054, as Windows reports a send to a reset connection. An errno
// without a Winsock counterpart is returned unchanged (they stay below 10000,
// so they never pass for one of the numbers above).
int WinsockErrorFromErrno(int error);

// The Winsock number of the calling thread's errno.
int LastSocketError();

} // namespace xanet
