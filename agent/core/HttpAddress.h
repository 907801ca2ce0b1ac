#pragma once
// The address text of a server: the key under which dispatchers, event
// sessions and servers are known, and the base of every SOAP endpoint.
#include <string>

#include <QString>

// "http://" + host + ":" + port. A host text that already holds "http://"
// anywhere (case-sensitive) gets no second one. The host is taken as ASCII.
QString MakeHttpAddress(const std::string& host, int port);
