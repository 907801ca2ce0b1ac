// xasoap: the SOAP bindings from the command line.
//   xasoap --np
//   xasoap read SERVICE FILE [--strict]
//   xasoap call SERVICE OP REQUEST.xml --endpoint URL [--user NAME]
//               [--attach FILE] [--save-attachment FILE] [--timeout S]
//   xasoap typeid management N
// SERVICE is management, recording or basicrecording. `read` reads the first
// body element of a SOAP envelope (by xsi:type, else by tag) and the
// independent elements after it, and prints "rc N" and the element written
// back. `call` reads the request the same way, calls the operation's stub and
// prints "rc N" and the response, or the fault ("fault CODE STRING", and
// "errorData CODE INFO" when the server sent one). The password for --user
// comes from XA_SOAP_PASSWORD and is never printed. --attach sends FILE (a
// jpg, jpeg, bmp, gif, png or tiff picture) as the request's MIME attachment
// "<OP attachment>"; --save-attachment writes the reply's attachment
// "<OP attachment>" to FILE ("no attachment" when the reply has none).
// --timeout S (default 15) is the connect, send and receive time-out; the
// whole exchange may take their sum. A call that a time-out or the reply size
// cap ended prints "rc -1" and a line that says which ("time-out: no reply
// data for 15 s").
// `typeid` prints the XML name of a fixed management type number (1 xsd:int,
// 792 Camera, 615 np:getServerAddressBookResponse).
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "agent/soap/ManagementTypeIds.h"
#include "agent/soap/SoapAttachments.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapFault.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapServices.h"
#include "agent/soap/SoapTransport.h"
#include "tools/support/EndpointPort.h"
#include "tools/support/OutputFile.h"

namespace {

constexpr int kExitUsage = 2;
// Longest --timeout taken, in seconds: their sum stays far from int's range.
constexpr int kMaxTimeout = 86400;

int Usage()
{
    std::cerr << "usage: xasoap --np\n"
                 "       xasoap read SERVICE FILE [--strict]\n"
                 "       xasoap call SERVICE OP REQUEST.xml --endpoint URL [--user NAME] [--attach FILE]\n"
                 "                   [--save-attachment FILE] [--timeout S]\n"
                 "       xasoap typeid management N\n"
                 "SERVICE: management, recording, basicrecording; the password for --user is read from "
                 "XA_SOAP_PASSWORD\n";
    return kExitUsage;
}

void PrintElement(soap* context, const xasoap::SoapService& service, const xasoap::SoapElement& element)
{
    if (!element.object)
        return;
    if (xasoap::WriteSoapElement(context, service, element, std::cout) == SOAP_OK)
        std::cout << "\n";
}

// What gSOAP made of the failure, for a message: its fault string, else
// the number.
std::string Why(soap* context, int rc)
{
    if (rc == SOAP_EOF)
        return "no whole envelope before the text ends";
    if (!context->fault)
        soap_set_fault(context);
    const std::string text = xasoap::SoapFaultString(context);
    return text.empty() ? "error " + std::to_string(rc) : text;
}

// Reads FILE as an envelope and returns gSOAP's result; `problem` says why
// the file was not read. A folder opens like a file and fails every read, so
// only a regular file is opened.
int ReadEnvelope(soap* context, const xasoap::SoapService& service, const std::string& path,
                 xasoap::SoapElement& element, std::string& problem)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return SOAP_EOF;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = path + " is not a regular file";
        return SOAP_EOF;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return SOAP_EOF;
    }
    const int rc = xasoap::ReadSoapBody(context, service, in, element);
    if (rc != SOAP_OK)
        problem = path + " holds no " + std::string(service.name) + " envelope that can be read (" + Why(context, rc)
                  + ")";
    return rc;
}

// "rc N" on standard output, then why the read failed on standard error.
void PrintReadResult(int rc, const std::string& problem)
{
    std::cout << "rc " << rc << "\n" << std::flush;
    if (rc != SOAP_OK)
        std::cerr << "xasoap: " << problem << "\n";
}

int Read(const xasoap::SoapService& service, const std::string& path, bool strict)
{
    auto context = xasoap::NewSoapContext();
    if (strict)
        soap_set_imode(context.get(), SOAP_XML_STRICT);
    xasoap::SoapElement element;
    std::string problem;
    const int rc = ReadEnvelope(context.get(), service, path, element, problem);
    PrintReadResult(rc, problem);
    if (rc == SOAP_OK)
        PrintElement(context.get(), service, element);
    return rc == SOAP_OK ? 0 : 1;
}

struct CallOptions {
    std::string endpoint;
    std::string user;
    std::string attach;          // picture to send, or empty
    std::string saveAttachment;  // where the reply's attachment goes, or empty
    int timeout = xasoap::SoapTimeouts{}.receive;  // seconds: connect, send, receive
};

// Writes the reply's attachment of the operation to `path`; prints what was
// done. Returns false when the file could not be written.
bool SaveAttachment(soap* context, std::string_view operation, const std::string& path)
{
    const auto bytes = xasoap::ReceivedAttachment(context, xasoap::AttachmentContentId(operation));
    if (!bytes) {
        std::cout << "no attachment\n";
        return true;
    }
    std::string reason;
    if (!xatools::WriteOutputFile(path, std::string(bytes->data(), bytes->size()), reason)) {
        std::cerr << "xasoap: cannot write " << path << ": " << reason << "\n";
        return false;
    }
    std::cout << "attachment " << bytes->size() << " bytes\n";
    return true;
}

int Call(const xasoap::SoapService& service, std::string_view operationName, const std::string& path,
         const CallOptions& options)
{
    const xasoap::SoapOperation* operation = service.FindOperation(operationName);
    if (!operation) {
        std::cerr << "xasoap: " << service.name << " has no call stub for " << operationName << "\n";
        return kExitUsage;
    }
    auto requestContext = xasoap::NewSoapContext();
    xasoap::SoapElement request;
    std::string problem;
    int rc = ReadEnvelope(requestContext.get(), service, path, request, problem);
    if (rc != SOAP_OK) {
        PrintReadResult(rc, problem);
        return 1;
    }
    if (request.type != operation->requestType) {
        std::cerr << "xasoap: " << path << " holds " << request.tag << ", not the request of " << operationName
                  << "\n";
        return kExitUsage;
    }

    auto context = xasoap::NewSoapContext();
    xasoap::ApplySoapTimeouts(context.get(), {options.timeout, options.timeout, options.timeout});
    if (!options.attach.empty()) {
        const char* type = xasoap::PictureContentType(options.attach);
        if (!type) {
            std::cerr << "xasoap: " << options.attach << " is no jpg, jpeg, bmp, gif, png or tiff picture\n";
            return kExitUsage;
        }
        std::ifstream in(options.attach, std::ios::binary);
        if (!in) {
            std::cerr << "xasoap: cannot open " << options.attach << "\n";
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::cerr << "xasoap: cannot read " << options.attach << "\n";
            return 1;
        }
        if (xasoap::AttachToRequest(context.get(), operationName, bytes, type) != SOAP_OK) {
            std::cout << "rc " << context->error << "\n";
            return 1;
        }
    }
    std::string password;
    if (!options.user.empty()) {
        const char* fromEnvironment = std::getenv("XA_SOAP_PASSWORD");
        password = fromEnvironment ? fromEnvironment : "";
        context->userid = options.user.c_str();
        context->passwd = password.c_str();
    }
    xasoap::SoapElement response;
    rc = xasoap::SoapCallResult(context.get(),
                                operation->call(context.get(), options.endpoint.c_str(), request, response));
    std::cout << "rc " << rc << "\n";
    if (rc == SOAP_OK) {
        // Before the response is written back: writing resets the context's
        // attachments.
        if (!options.saveAttachment.empty() && !SaveAttachment(context.get(), operationName, options.saveAttachment))
            return 1;
        PrintElement(context.get(), service, response);
        return 0;
    }
    // What gSOAP made of a cut-off reply (a client fault "HTTP 200 OK") is
    // not the server's fault.
    if (const std::string end = xasoap::DescribeSoapTransportEnd(context.get()); !end.empty()) {
        std::cout << end << "\n";
        return 1;
    }
    if (context->fault) {
        std::cout << "fault " << xasoap::SoapFaultCode(context.get()) << " " << xasoap::SoapFaultString(context.get())
                  << "\n";
        if (const errorData* data = xasoap::SoapFaultErrorData(context.get()))
            std::cout << "errorData " << data->errorCode << " " << data->errorInfo << "\n";
    }
    if (rc == SOAP_TCP_ERROR) {
        std::cout << std::flush;
        std::cerr << "xasoap: no connection to " << options.endpoint << ": " << Why(context.get(), rc) << "\n";
    }
    return 1;
}

// xasoap typeid management N: the XML name of the fixed type number N.
int TypeId(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[1] != "management")
        return Usage();
    const std::string& text = args[2];
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 1 || number > 100000) {
        std::cerr << "xasoap: " << text << " is not a type number\n";
        return kExitUsage;
    }
    const xasoap::ManagementFixedTypeId* row = xasoap::FindManagementFixedTypeId(static_cast<int>(number));
    if (!row) {
        std::cerr << "xasoap: management has no fixed type number " << number << "\n";
        return 1;
    }
    std::cout << row->xmlName << "\n";
    return 0;
}

// A whole number of seconds from 1 to kMaxTimeout.
bool ReadTimeout(const std::string& text, int& seconds)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > kMaxTimeout)
        return false;
    seconds = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--np") {
        std::cout << xasoap::NpNamespace() << "\n";
        return 0;
    }
    if (!args.empty() && args[0] == "typeid")
        return TypeId(args);
    if (args.size() < 3)
        return Usage();
    const xasoap::SoapService* service = xasoap::FindSoapService(args[1]);
    if (!service) {
        std::cerr << "xasoap: unknown service " << args[1] << "\n";
        return Usage();
    }
    if (args[0] == "read" && (args.size() == 3 || (args.size() == 4 && args[3] == "--strict")))
        return Read(*service, args[2], args.size() == 4);
    if (args[0] != "call" || args.size() < 4)
        return Usage();
    CallOptions options;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--endpoint" && i + 1 < args.size())
            options.endpoint = args[++i];
        else if (args[i] == "--user" && i + 1 < args.size())
            options.user = args[++i];
        else if (args[i] == "--attach" && i + 1 < args.size())
            options.attach = args[++i];
        else if (args[i] == "--save-attachment" && i + 1 < args.size())
            options.saveAttachment = args[++i];
        else if (args[i] == "--timeout" && i + 1 < args.size() && ReadTimeout(args[i + 1], options.timeout))
            ++i;
        else
            return Usage();
    }
    if (options.endpoint.empty())
        return Usage();
    if (std::string problem; !xatools::EndpointPortInRange(options.endpoint, problem)) {
        std::cerr << "xasoap: " << problem << "\n";
        return Usage();
    }
    return Call(*service, args[2], args[3], options);
}
