#pragma once
// The server text of layouts and carousels (one View, one view item or one
// ViewCarousel of the management schema as standalone XML), the small XML
// forms that view items keep in their parameter texts, and the conversions
// between the server's view records and the station's wrappers. None of it
// needs an agent: the 2.x management agent and the cache loads call these.
//
// Ownership: the schema trees the write side builds belong to the gSOAP
// context handed in (soap_new_*, soap_strdup) and are released with the tree
// release helpers (agent/rpc/SoapTreeRelease.h) on that context. Wrappers
// returned by pointer belong to the caller.
#include <functional>
#include <memory>
#include <string>

struct soap;

class ILayoutWrapper;
class IViewCarouselInfo;
class CLayoutWrapper;
class CViewCarouselInfo;
class CViewFolderWrapper;
class CViewProfileWrapper;
class CViewProfileFolderWrapper;

namespace XavoVorunManagementService {
class View;
class ViewItem;
class CustomViewItem;
class ViewCarousel;
class ViewFolder;
class ViewProfile;
class ViewProfileFolder;
} // namespace XavoVorunManagementService

namespace xaagent {

namespace detail {
bool WriteTaggedXml(const std::function<void(soap*)>& serialize, const std::function<int(soap*)>& put,
                    std::string& text);
void ReadTaggedXml(soap* ctx, const std::string& text, const std::function<void(soap*)>& get);
} // namespace detail

// Writes one schema object as server text: the binding's XML declaration
// line, then the object under `tag` or, with an empty tag, under its schema
// type name ("View", "SingleStreamViewItem", ...), with the namespace table
// declared on the root and the derived classes' xsi:type. False (text
// unchanged) when the write fails.
template <class T>
bool SoapObjectToTaggedXml(const T& object, std::string& text, const std::string& tag)
{
    return detail::WriteTaggedXml([&object](soap* ctx) { object.soap_serialize(ctx); },
                                  [&object, &tag](soap* ctx) {
                                      return object.soap_put(ctx, tag.empty() ? nullptr : tag.c_str(), nullptr);
                                  },
                                  text);
}

// Reads server text into an existing object with the caller's context (an
// empty tag accepts any element name). Reports nothing: the object holds what
// could be read; objects made while reading belong to the context. The
// context's input stream and mode are left as they were.
template <class T>
void SoapObjectFromTaggedXml(soap* ctx, const std::string& text, T& object, const std::string& tag)
{
    detail::ReadTaggedXml(ctx, text, [&object, &tag](soap* context) {
        object.soap_get(context, tag.empty() ? nullptr : tag.c_str(), nullptr);
    });
}

// The four text operations of the 2.x management agent.
// The layout as a View; with an index of one of the items the View holds
// (types 2 and 8 make none, so they do not count), that item alone.
void LayoutToServerText(const ILayoutWrapper* layout, int index, std::string& text);
// Never null (an unreadable text gives an empty layout); the caller owns it.
CLayoutWrapper* LayoutFromServerText(const std::string& text);
void CarouselToServerText(const IViewCarouselInfo* carousel, std::string& text);
// Never null; the caller owns it.
CViewCarouselInfo* CarouselFromServerText(const std::string& text);

// Wrappers to server records. The record was made by the caller with its
// schema defaults; what it holds is made in `ctx`, which must not be null.
void FillServerView(const ILayoutWrapper* layout, XavoVorunManagementService::View* view, soap* ctx);
void FillServerViewCarousel(const IViewCarouselInfo* carousel, XavoVorunManagementService::ViewCarousel* record);

// Server records to wrappers.
std::unique_ptr<CLayoutWrapper> ViewToLayout(const XavoVorunManagementService::View& view);
std::unique_ptr<CViewCarouselInfo> ViewCarouselToCarousel(const XavoVorunManagementService::ViewCarousel& carousel);
std::unique_ptr<CViewFolderWrapper> ViewFolderToWrapper(const XavoVorunManagementService::ViewFolder& folder);
std::unique_ptr<CViewProfileWrapper> ViewProfileToWrapper(const XavoVorunManagementService::ViewProfile& profile);
std::unique_ptr<CViewProfileFolderWrapper>
ViewProfileFolderToWrapper(const XavoVorunManagementService::ViewProfileFolder& folder);

// Parameter texts of one layout item. The readers set nothing from an empty
// text or one that is not well-formed XML up to where they stop reading.
// ImageRotation: the image rotation (item value 2).
void ReadImageRotationXml(ILayoutWrapper* layout, int index, const char* text);
// data / deviceID, ZoomRatio: the bookmark id and zoom (item values 0, 1).
void ReadZoomDataXml(ILayoutWrapper* layout, int index, const char* text);
// MobileDataList / data / serverID, deviceID: the mobile device pairs of a
// type-9 item, replacing its list.
void ReadMobileDataXml(ILayoutWrapper* layout, int index, const char* text);
void WriteImageRotationXml(const ILayoutWrapper* layout, int index, XavoVorunManagementService::ViewItem* item,
                           soap* ctx);
void WriteZoomDataXml(const ILayoutWrapper* layout, int index, XavoVorunManagementService::CustomViewItem* item,
                      soap* ctx);
void WriteMobileDataXml(const ILayoutWrapper* layout, int index, XavoVorunManagementService::CustomViewItem* item,
                        soap* ctx);

} // namespace xaagent
