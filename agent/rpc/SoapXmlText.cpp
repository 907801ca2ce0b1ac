/*
 * Writes management objects to XML strings through a private stack context and reads them back
 * through the caller's context, checking the type found against the one asked for. WriteSoapText
 * and ReadSoapText handle the stream, mode and cleanup; the object functions supply the element
 * calls that run inside them.
 */
#include "agent/rpc/SoapXmlText.h"

#include <sstream>

#include <stdsoap2.h>

#include "agent/core/Progress.h"
#include "agent/soap/ManagementTypeIds.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"

namespace ms = XavoVorunManagementService;

namespace xaagent {

bool WriteSoapText(const std::function<bool(soap*)>& write, std::string& out)
{
    // The stack context lives only for this call; soap_destroy, soap_end and soap_done release all
    // it allocated before returning, whether the write succeeded or not.
    soap context;
    soap_init(&context);
    // Set up as every other context, though this one only writes to memory.
    xasoap::ApplySoapLimits(&context);
    soap_set_namespaces(&context, xasoap::SoapNamespaceTable());
    soap_begin(&context);
    soap_set_omode(&context, SOAP_XML_GRAPH | SOAP_C_UTFSTRING);
    std::ostringstream text;
    // Output goes to the string stream instead of a socket.
    context.os = &text;
    const bool written = write(&context);
    soap_destroy(&context);
    soap_end(&context);
    soap_done(&context);
    // out is assigned only on success, so a failed write leaves it as it was.
    if (!written)
        return false;
    out = text.str();
    return true;
}

bool ReadSoapText(soap* ctx, const std::string& text, int extraMode, const std::function<void(soap*)>& read)
{
    if (!ctx)
        return false;
    // Saved so that the caller's context goes on with its own stream and mode after this read.
    std::istream* savedStream = ctx->is;
    const soap_mode savedMode = ctx->imode;
    soap_set_imode(ctx, SOAP_C_UTFSTRING | extraMode);
    std::istringstream in(text);
    ctx->is = &in;
    bool done = false;
    if (soap_begin_recv(ctx) == SOAP_OK) {
        read(ctx);
        // done stays false when soap_begin_recv fails, and read is then never run.
        done = soap_end_recv(ctx) == SOAP_OK;
    }
    ctx->is = savedStream;
    ctx->imode = savedMode;
    return done;
}

bool SoapObjectToXmlText(int typeId, const void* object, std::string& out)
{
    const int type = xasoap::ManagementSoapTypeOf(typeId);
    // A type number with no binding type maps to 0 and is refused along with a null object.
    if (!object || type == 0)
        return false;
    return WriteSoapText(
        [&](soap* context) {
            // Marking before the send lets graph mode find objects referenced more than once.
            ms::soap_markelement(context, object, type);
            return soap_begin_send(context) == SOAP_OK
                   && ms::soap_putelement(context, object, "SOAP", -1, type) == SOAP_OK
                   && soap_end_send(context) == SOAP_OK;
        },
        out);
}

void SoapObjectFromXmlText(soap* ctx, int typeId, void** out, const std::string& text)
{
    if (!out)
        return;
    *out = nullptr;
    if (!ctx)
        return;
    const int wanted = xasoap::ManagementSoapTypeOf(typeId);
    int found = 0;
    void* object = nullptr;
    const bool read = ReadSoapText(ctx, text, 0, [&](soap* context) {
        // soap_getelement reads whichever element comes next and reports its type in found.
        object = ms::soap_getelement(context, nullptr, &found);
    });
    // An object from a read that did not finish is dropped here; its memory still belongs to ctx.
    if (!read)
        object = nullptr;
    if (!object)
        return;
    // Accepted when found equals wanted or derives from it per the binding's fbase; for example, a
    // derived class read as its base passes, while an unrelated type is logged and out stays null.
    if (wanted == 0 || (found != wanted && !ms::XavoVorunManagementService_fbase(found, wanted))) {
        PrintProgressOf("saved XML text holds type ", xasoap::ManagementFixedIdOf(found), ", not ", typeId,
                        "; ignored\n");
        return;
    }
    *out = object;
}

} // namespace xaagent
