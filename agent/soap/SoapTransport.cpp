#include "agent/soap/SoapTransport.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include <stdsoap2.h>

namespace xasoap {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kWatchId[] = "xa-soap-transport";

// The context's own connect, send and receive functions, wrapped; what ran
// out in the exchange that began with the last connection.
struct Watch {
    SOAP_SOCKET (*open)(soap*, const char*, const char*, int) = nullptr;
    int (*send)(soap*, const char*, size_t) = nullptr;
    size_t (*receive)(soap*, char*, size_t) = nullptr;
    SoapTransportEnd end = SoapTransportEnd::None;
    Clock::time_point exchangeStart;
    bool exchangeStarted = false;
    bool receiving = false;  // reply bytes were asked for since the request went
};

Watch* FindWatch(soap* context)
{
    return static_cast<Watch*>(soap_lookup_plugin(context, kWatchId));
}

// gSOAP reads a time-out above 0 as seconds and below 0 as microseconds.
std::chrono::milliseconds TimeoutDuration(int timeout)
{
    if (timeout > 0)
        return std::chrono::seconds(timeout);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(-std::int64_t{timeout}));
}

std::string TimeoutText(int timeout)
{
    if (timeout >= 0)
        return std::to_string(timeout) + " s";
    return std::to_string(TimeoutDuration(timeout).count()) + " ms";
}

bool ExchangeOver(const Watch& watch, const soap* context)
{
    return watch.exchangeStarted && context->transfer_timeout != 0
           && Clock::now() - watch.exchangeStart >= TimeoutDuration(context->transfer_timeout);
}

SOAP_SOCKET WatchedOpen(soap* context, const char* endpoint, const char* host, int port)
{
    Watch* watch = FindWatch(context);
    watch->end = SoapTransportEnd::None;
    watch->exchangeStart = Clock::now();
    watch->exchangeStarted = true;
    watch->receiving = false;
    const SOAP_SOCKET socket = watch->open(context, endpoint, host, port);
    // Every failed connect carries its errno, except gSOAP's own time-out,
    // which it names "Timeout".
    if (!soap_valid_socket(socket) && context->error == SOAP_TCP_ERROR && context->errnum == 0 && context->fault) {
        const char* const* text = soap_faultstring(context);
        if (text && *text && std::string_view(*text) == "Timeout")
            watch->end = SoapTransportEnd::ConnectTimeout;
    }
    return socket;
}

int WatchedSend(soap* context, const char* bytes, size_t size)
{
    Watch* watch = FindWatch(context);
    watch->receiving = false;
    const int result = watch->send(context, bytes, size);
    // A send that failed without an errno ran out of time (a broken
    // connection carries EPIPE or ECONNRESET).
    if (result != SOAP_OK && context->errnum == 0 && !context->os && soap_valid_socket(context->socket))
        watch->end = ExchangeOver(*watch, context) ? SoapTransportEnd::ExchangeTimeout : SoapTransportEnd::SendTimeout;
    return result;
}

// Waits for reply bytes at most as long as the receive time-out and what is
// left of the whole exchange allow, and records which of them ran out: gSOAP's
// own wait returns the same nothing for a time-out as for a server that hung up.
size_t WatchedReceive(soap* context, char* buffer, size_t size)
{
    Watch* watch = FindWatch(context);
    watch->receiving = true;
    // gSOAP reads a stream it was given (a file, a text) before any socket.
    if (context->is || !soap_valid_socket(context->socket)
        || (context->recv_timeout == 0 && context->transfer_timeout == 0))
        return watch->receive(context, buffer, size);

    const Clock::time_point now = Clock::now();
    Clock::time_point deadline = Clock::time_point::max();
    SoapTransportEnd end = SoapTransportEnd::None;
    if (context->recv_timeout != 0) {
        deadline = now + TimeoutDuration(context->recv_timeout);
        end = SoapTransportEnd::ReceiveTimeout;
    }
    if (watch->exchangeStarted && context->transfer_timeout != 0) {
        const Clock::time_point exchangeEnd = watch->exchangeStart + TimeoutDuration(context->transfer_timeout);
        if (exchangeEnd <= deadline) {
            deadline = exchangeEnd;
            end = SoapTransportEnd::ExchangeTimeout;
        }
    }
    pollfd ready{context->socket, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            watch->end = end;
            context->errnum = 0;
            return 0;
        }
        const int polled = poll(&ready, 1, left.count() > 1000000 ? 1000000 : static_cast<int>(left.count()));
        if (polled > 0 || (polled < 0 && errno != EINTR))
            break;
    }
    // Bytes (or the end of the connection) are there: gSOAP reads them at once.
    const size_t received = watch->receive(context, buffer, size);
    if (received == 0 && ExchangeOver(*watch, context))
        watch->end = SoapTransportEnd::ExchangeTimeout;
    return received;
}

int CopyWatch(soap*, soap_plugin* destination, soap_plugin* source)
{
    destination->data = new (std::nothrow) Watch(*static_cast<Watch*>(source->data));
    return destination->data ? SOAP_OK : SOAP_EOM;
}

void DeleteWatch(soap*, soap_plugin* plugin)
{
    delete static_cast<Watch*>(plugin->data);
    plugin->data = nullptr;
}

int CreateWatch(soap* context, soap_plugin* plugin, void*)
{
    auto* watch = new (std::nothrow) Watch;
    if (!watch)
        return SOAP_EOM;
    watch->open = context->fopen;
    watch->send = context->fsend;
    watch->receive = context->frecv;
    plugin->id = kWatchId;
    plugin->data = watch;
    plugin->fcopy = CopyWatch;
    plugin->fdelete = DeleteWatch;
    context->fopen = WatchedOpen;
    context->fsend = WatchedSend;
    context->frecv = WatchedReceive;
    return SOAP_OK;
}

} // namespace

void WatchSoapTransport(soap* context)
{
    if (!FindWatch(context))
        soap_register_plugin_arg(context, CreateWatch, nullptr);
}

SoapTransportEnd SoapTransportEndOf(soap* context)
{
    const Watch* watch = FindWatch(context);
    if (!watch)
        return SoapTransportEnd::None;
    if (watch->end != SoapTransportEnd::None)
        return watch->end;
    if (watch->receiving && context->recv_maxlength && context->count > context->recv_maxlength)
        return SoapTransportEnd::ReplyTooLarge;
    return SoapTransportEnd::None;
}

std::string DescribeSoapTransportEnd(soap* context)
{
    switch (SoapTransportEndOf(context)) {
    case SoapTransportEnd::None:
        return {};
    case SoapTransportEnd::ConnectTimeout:
        return "time-out: no connection within " + TimeoutText(context->connect_timeout);
    case SoapTransportEnd::SendTimeout:
        return "time-out: the server took no request data for " + TimeoutText(context->send_timeout);
    case SoapTransportEnd::ReceiveTimeout:
        return "time-out: no reply data for " + TimeoutText(context->recv_timeout);
    case SoapTransportEnd::ExchangeTimeout:
        return "time-out: the exchange took longer than " + TimeoutText(context->transfer_timeout);
    case SoapTransportEnd::ReplyTooLarge:
        return "reply larger than " + std::to_string(context->recv_maxlength) + " bytes";
    }
    return {};
}

} // namespace xasoap
