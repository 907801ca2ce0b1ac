/*
 * Turns Linux errno values into the Winsock numbers that the station's callers compare against.
 * LastSocketError applies the same table to the calling thread's current errno, so every failure
 * the socket helpers throw or store goes through this one switch.
 */
#include "common/SocketError.h"

#include <cerrno>

namespace xanet {

int WinsockErrorFromErrno(int error)
{
    switch (error) {
    case EINTR: return kWsaInterrupted;
    case EACCES: return kWsaAccess;
    case EINVAL: return kWsaInvalid;
    // Both the per-process and the system-wide descriptor limits come out as the single
    // too-many-sockets number.
    case EMFILE:
    case ENFILE: return kWsaTooManySockets;
    case EAGAIN: return kWsaWouldBlock;
    case EINPROGRESS: return kWsaInProgress;
    // A descriptor that is no (longer a) socket: what Winsock says of an
    // invalid SOCKET.
    case EBADF:
    case ENOTSOCK: return kWsaNotSocket;
    case EMSGSIZE: return kWsaMsgSize;
    case EADDRINUSE: return kWsaAddrInUse;
    case EADDRNOTAVAIL: return kWsaAddrNotAvail;
    case ENETDOWN: return kWsaNetDown;
    case ENETUNREACH: return kWsaNetUnreach;
    case ECONNABORTED: return kWsaConnAborted;
    case ECONNRESET:
    case EPIPE: return kWsaConnReset;
    case ENOBUFS:
    case ENOMEM: return kWsaNoBufs;
    case ENOTCONN: return kWsaNotConnected;
    case ESHUTDOWN: return kWsaShutdown;
    case ETIMEDOUT: return kWsaTimedOut;
    case ECONNREFUSED: return kWsaConnRefused;
    // Both kinds of unreachable host collapse into the one Winsock number.
    case EHOSTUNREACH:
    case EHOSTDOWN: return kWsaHostUnreach;
    default: return error;
    }
}

int LastSocketError()
{
    return WinsockErrorFromErrno(errno);
}

} // namespace xanet
