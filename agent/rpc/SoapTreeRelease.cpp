/*
 * Frees view folders, views and view-profile folders depth first, each node through ReleaseNode,
 * which passes it to soap_delete when a context is given and deletes it otherwise. Each list is
 * cleared after its items go, so the parent never holds pointers to freed nodes.
 */
#include "agent/rpc/SoapTreeRelease.h"

#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace xaagent {

namespace {

// One node: handed back to its context, or deleted through its destructor.
template <class T>
void ReleaseNode(T* node, soap* ctx)
{
    if (!node)
        return;
    // ctx must be the context that owns the node; a null ctx means the node came from new.
    if (ctx)
        soap_delete(ctx, node);
    else
        delete node;
}

} // namespace

void ReleaseView(ms::View* view, soap* ctx)
{
    if (!view)
        return;
    for (ms::ViewItem* item : view->viewItemList.item) {
        // Null items are skipped but are still cleared with the list below.
        if (!item)
            continue;
        // The parameter text is freed here only without a context, with delete[] to match new[];
        // the type check makes the static_cast valid.
        if (!ctx && item->soap_type() == SOAP_TYPE_XavoVorunManagementService_CustomViewItem) {
            auto* custom = static_cast<ms::CustomViewItem*>(item);
            delete[] custom->parameterXMLString;
            custom->parameterXMLString = nullptr;
        }
        // A context's item keeps its text in the same context, which frees it
        // with its other temporary data.
        ReleaseNode(item, ctx);
    }
    view->viewItemList.item.clear();
    ReleaseNode(view, ctx);
}

void ReleaseViewTree(ms::ViewFolder* folder, soap* ctx)
{
    if (!folder)
        return;
    // Subfolders are released first by recursion, so the stack depth follows the folder nesting.
    for (ms::ViewFolder* sub : folder->viewFolderList.item)
        ReleaseViewTree(sub, ctx);
    folder->viewFolderList.item.clear();
    for (ms::View* view : folder->viewList.item)
        ReleaseView(view, ctx);
    folder->viewList.item.clear();
    // Carousels are released as single nodes; nothing under them is walked.
    for (ms::ViewCarousel* carousel : folder->viewCarouselList.item)
        ReleaseNode(carousel, ctx);
    folder->viewCarouselList.item.clear();
    ReleaseNode(folder, ctx);
}

void ReleaseViewProfileFolderTree(ms::ViewProfileFolder* folder, soap* ctx)
{
    if (!folder)
        return;
    for (ms::ViewProfileFolder* sub : folder->viewProfileFolderList.item)
        ReleaseViewProfileFolderTree(sub, ctx);
    folder->viewProfileFolderList.item.clear();
    // Each profile's matrix items are released before the profile itself; null profiles are
    // skipped.
    for (ms::ViewProfile* profile : folder->viewProfileList.item) {
        if (!profile)
            continue;
        for (ms::MatrixItem* entry : profile->matrixItemList.item)
            ReleaseNode(entry, ctx);
        profile->matrixItemList.item.clear();
        ReleaseNode(profile, ctx);
    }
    folder->viewProfileList.item.clear();
    ReleaseNode(folder, ctx);
}

} // namespace xaagent
