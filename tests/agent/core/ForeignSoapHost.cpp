// A host program with SOAP code of its own, as a station built with another
// SOAP service would be: its own namespace table (another "np" URI) and the
// envelope callbacks, over Debian's shared gSOAP runtime. It loads the agent
// library by path, as the station does, and logs in to one server, letting
// the library find out the kind of server (a SOAP request of the library's).
//   foreign_soap_host LIBRARY HOST PORT SECONDS
// It ends at the first login or error the centre reports, or after SECONDS.
// Exit status 0 when the library loaded and a centre was made, 1 otherwise.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

#include <stdsoap2.h>

#include "agent/api/IEventDispatcher.h"
#include "agent/api/IXaAgentCore.h"

SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"np", "urn:a-service-of-the-host", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

int main(int argc, char** argv)
{
    if (argc != 5)
        return 64;
    QCoreApplication application(argc, argv);
    // The host's runtime is in use before the library comes.
    soap* own = soap_new();
    if (!own)
        return 1;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto entry = library ? reinterpret_cast<GetXaAgentCoreFunction>(dlsym(library, "GetXaAgentCore")) : nullptr;
    IXaAgentCore* core = entry ? entry() : nullptr;
    IEventDispatcher* centre = nullptr;
    if (!core || !core->CreateEventDispatcher(&centre) || !centre)
        return 1;
    QObject::connect(centre, &IEventDispatcher::LoggedIn, &application, &QCoreApplication::quit);
    QObject::connect(centre, &IEventDispatcher::ErrorOccurred, &application, &QCoreApplication::quit);
    centre->LogIn(argv[2], std::atoi(argv[3]), "admin", "pw", SClientIdentity{}, -1, std::string(), std::string(),
                  false, std::string(), true, 0);
    QTimer::singleShot(std::atoi(argv[4]) * 1000, &application, &QCoreApplication::quit);
    application.exec();
    core->ReleaseEventDispatcher(centre);
    soap_free(own);
    return 0;
}
