#pragma once
// MIME attachments of the management calls: the e-map picture goes up with
// np:setEMapImage and comes back with np:getEMapImage and np:getEMapIconImage
// as an attachment of the message, found by its content id.
#include <optional>
#include <string>
#include <string_view>

struct soap;

namespace xasoap {

constexpr const char* kSoapMimeBoundary = "MIME_boundary";

// "<OP>", the content id of the SOAP part of a message with attachments, and
// "<OP attachment>", the content id of the operation's attachment
// ("<setEMapImage attachment>", "<getEMapImage attachment>").
std::string SoapPartContentId(std::string_view operation);
std::string AttachmentContentId(std::string_view operation);

// The content type of a picture file by its suffix, case-blind: jpg and jpeg
// "image/jpeg", bmp "image/bmp", gif "image/gif", png "image/png", tiff
// "image/tiff"; null for any other suffix.
const char* PictureContentType(std::string_view path);

// Puts the next request of `operation` on `context` as a MIME message
// (boundary "MIME_boundary", start "<OP>") with `bytes` as its one binary
// attachment "<OP attachment>" of that content type. The context keeps its
// own copy of the bytes until the message is sent. Returns the gSOAP error
// code.
int AttachToRequest(soap* context, std::string_view operation, std::string_view bytes, const char* contentType);

// The bytes of the attachment with that content id among those the last
// reply carried, or nothing.
std::optional<std::string_view> ReceivedAttachment(soap* context, std::string_view contentId);

} // namespace xasoap
