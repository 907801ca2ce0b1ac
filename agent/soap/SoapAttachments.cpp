/*
 * Builds the bracketed content ids and a picture content type, puts one binary attachment on an
 * outgoing gSOAP request, and finds an incoming attachment by id. AttachToRequest names both the
 * start part and the attachment from the same operation, and ReceivedAttachment expects ids in
 * that same bracketed form.
 */
#include "agent/soap/SoapAttachments.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "agent/soap/SoapBindings.h"

namespace xasoap {

namespace {

std::string Bracketed(std::string_view operation, std::string_view tail)
{
    std::string id;
    // The two extra bytes are the angle brackets: "getEMapImage" plus " attachment" makes
    // "<getEMapImage attachment>".
    id.reserve(operation.size() + tail.size() + 2);
    id.push_back('<');
    id.append(operation);
    id.append(tail);
    id.push_back('>');
    return id;
}

} // namespace

std::string SoapPartContentId(std::string_view operation)
{
    return Bracketed(operation, "");
}

std::string AttachmentContentId(std::string_view operation)
{
    return Bracketed(operation, " attachment");
}

const char* PictureContentType(std::string_view path)
{
    const auto dot = path.rfind('.');
    // A dot only counts inside the last path segment, so "maps.v2/floor" has a '/' after its dot
    // and yields null, as does a name with no dot.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return nullptr;
    std::string suffix(path.substr(dot + 1));
    // The cast through unsigned char is needed because std::tolower is undefined for negative char
    // values; "Floor.JPG" becomes "jpg" and maps to image/jpeg.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Entry {
        const char* suffix;
        const char* type;
    };
    static constexpr Entry kTypes[] = {{"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"bmp", "image/bmp"},
                                       {"gif", "image/gif"},  {"png", "image/png"},   {"tiff", "image/tiff"}};
    for (const auto& entry : kTypes)
        if (suffix == entry.suffix)
            return entry.type;
    return nullptr;
}

int AttachToRequest(soap* context, std::string_view operation, std::string_view bytes, const char* contentType)
{
    // gSOAP copies neither the ids nor the bytes: all live in the context.
    char* data = static_cast<char*>(soap_malloc(context, bytes.size() + 1));
    // The size + 1 and the trailing NUL make the copy usable as a C string, but the attachment is
    // given bytes.size(), so the NUL is not sent.
    if (data) {
        std::memcpy(data, bytes.data(), bytes.size());
        data[bytes.size()] = '\0';
    }
    char* start = soap_strdup(context, SoapPartContentId(operation).c_str());
    char* id = soap_strdup(context, AttachmentContentId(operation).c_str());
    char* type = soap_strdup(context, contentType ? contentType : "application/octet-stream");
    // Every allocation is checked before the context's MIME settings are touched, so a failure
    // returns SOAP_EOM (also stored in context->error) with no attachment half set.
    if (!data || !start || !id || !type)
        return context->error = SOAP_EOM;
    soap_set_mime(context, kSoapMimeBoundary, start);
    return soap_set_mime_attachment(context, data, bytes.size(), SOAP_MIME_BINARY, type, id, nullptr, nullptr);
}

std::optional<std::string_view> ReceivedAttachment(soap* context, std::string_view contentId)
{
    // Compares the whole id, brackets included, so callers pass AttachmentContentId(op). The
    // returned view does not own the bytes; they stay in the context's part list.
    for (const soap_multipart* part = context->mime.list; part; part = part->next)
        if (part->id && contentId == part->id)
            return std::string_view(part->ptr ? part->ptr : "", part->size);
    return std::nullopt;
}

} // namespace xasoap
