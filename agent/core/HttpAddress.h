#pragma once
// A server's address text: "http://" host ":" port. It is the base of every
// SOAP endpoint (callers append "/api/RPC") and the key of the per-server
// maps of the agent library.
#include <QString>

#include <string>

// "http://" + host + ":" + port; a host that already holds "http://"
// (anywhere, case-sensitive) gets no second one, and the port is appended
// even to a host that carries one.
QString MakeHttpAddress(const std::string& host, int port);

// Splits such a text (the scheme is optional) into host and port. Only the
// first two ":"-separated parts after the scheme count. False, with host and
// port as they were, when there is no ":"; false with the host set and port
// 0 when the port part is no decimal number ("h:80/api/RPC" included).
bool ParseHttpAddress(const QString& address, std::string& host, int& port);
