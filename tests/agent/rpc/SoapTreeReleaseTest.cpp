// Release of view and profile trees: a context's tree goes back to its
// context node by node, a heap tree through the destructors; either way
// nothing stays behind and nothing is freed twice.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapTreeRelease.h"
#include "agent/soap/SoapBindings.h"

// Counts the blocks this test program holds, so a heap tree's release can be
// checked for leaks. The sanitizer build has its own allocator and leak check
// (LeakSanitizer) and keeps it.
#if !defined(__SANITIZE_ADDRESS__)
#define XA_COUNT_ALLOCATIONS 1
namespace {
std::atomic<long> g_live{0};
}

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++g_live;
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    if (p) {
        --g_live;
        std::free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

namespace ms = XavoVorunManagementService;

// Makes nodes either in a context or on the heap.
struct Maker {
    soap* ctx = nullptr;

    template <class T>
    T* Make(T* (*inContext)(soap*, int))
    {
        return ctx ? inContext(ctx, -1) : new T();
    }
    char* Text(const char* text)
    {
        if (ctx)
            return soap_strdup(ctx, text);
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }
};

ms::View* MakeView(Maker& m)
{
    ms::View* view = m.Make<ms::View>(ms::soap_new_View);
    auto& items = view->viewItemList.item;
    items.push_back(m.Make<ms::ViewItem>(ms::soap_new_ViewItem));
    items.push_back(m.Make<ms::SingleStreamViewItem>(ms::soap_new_SingleStreamViewItem));
    items.push_back(m.Make<ms::MetadataNodeViewItem>(ms::soap_new_MetadataNodeViewItem));
    items.push_back(m.Make<ms::CarouselViewItem>(ms::soap_new_CarouselViewItem));
    items.push_back(m.Make<ms::PanoViewItem>(ms::soap_new_PanoViewItem));
    items.push_back(m.Make<ms::EMapViewItem>(ms::soap_new_EMapViewItem));
    items.push_back(m.Make<ms::IOViewItem>(ms::soap_new_IOViewItem));
    auto* custom = m.Make<ms::CustomViewItem>(ms::soap_new_CustomViewItem);
    custom->itemType = "web page with a name longer than the short-string buffer";
    custom->parameterXMLString = m.Text("<param><url>http://example.invalid/</url></param>");
    items.push_back(custom);
    items.push_back(nullptr);
    return view;
}

ms::ViewFolder* MakeViewTree(Maker& m, int depth)
{
    ms::ViewFolder* folder = m.Make<ms::ViewFolder>(ms::soap_new_ViewFolder);
    folder->name = "folder with a name longer than the short-string buffer";
    if (depth > 0) {
        folder->viewFolderList.item.push_back(MakeViewTree(m, depth - 1));
        folder->viewFolderList.item.push_back(MakeViewTree(m, depth - 1));
    }
    folder->viewList.item.push_back(MakeView(m));
    folder->viewList.item.push_back(MakeView(m));
    folder->viewCarouselList.item.push_back(m.Make<ms::ViewCarousel>(ms::soap_new_ViewCarousel));
    folder->viewCarouselList.item.back()->referenceViewIDList.id = {1, 2, 3};
    return folder;
}

ms::ViewProfileFolder* MakeProfileTree(Maker& m, int depth)
{
    ms::ViewProfileFolder* folder = m.Make<ms::ViewProfileFolder>(ms::soap_new_ViewProfileFolder);
    if (depth > 0)
        folder->viewProfileFolderList.item.push_back(MakeProfileTree(m, depth - 1));
    for (int i = 0; i < 2; ++i) {
        ms::ViewProfile* profile = m.Make<ms::ViewProfile>(ms::soap_new_ViewProfile);
        profile->name = "profile with a name longer than the short-string buffer";
        profile->matrixItemList.item.push_back(m.Make<ms::MatrixItem>(ms::soap_new_MatrixItem));
        profile->matrixItemList.item.push_back(m.Make<ms::MatrixItem>(ms::soap_new_MatrixItem));
        folder->viewProfileList.item.push_back(profile);
    }
    return folder;
}

TEST(SoapTreeRelease, HeapTreesLeaveNothingBehind)
{
    Maker heap;
#ifdef XA_COUNT_ALLOCATIONS
    const long before = g_live.load();
#endif
    ms::ViewFolder* views = MakeViewTree(heap, 3);
    ms::ViewProfileFolder* profiles = MakeProfileTree(heap, 3);
    ms::View* lone = MakeView(heap);
#ifdef XA_COUNT_ALLOCATIONS
    EXPECT_GT(g_live.load(), before + 100);
#endif
    xaagent::ReleaseViewTree(views, nullptr);
    xaagent::ReleaseViewProfileFolderTree(profiles, nullptr);
    xaagent::ReleaseView(lone, nullptr);
#ifdef XA_COUNT_ALLOCATIONS
    EXPECT_EQ(g_live.load(), before);
#endif

    xaagent::ReleaseViewTree(nullptr, nullptr);
    xaagent::ReleaseView(nullptr, nullptr);
    xaagent::ReleaseViewProfileFolderTree(nullptr, nullptr);
}

TEST(SoapTreeRelease, ContextTreesGoBackToTheirContext)
{
    xaagent::SoapContextWrapper wrapper;
    Maker inContext{wrapper.soapCtx};
    ms::ViewFolder* views = MakeViewTree(inContext, 3);
    ms::ViewProfileFolder* profiles = MakeProfileTree(inContext, 3);
    ASSERT_TRUE(wrapper.soapCtx->clist);
    xaagent::ReleaseViewTree(views, wrapper.soapCtx);
    xaagent::ReleaseViewProfileFolderTree(profiles, wrapper.soapCtx);
    // Every managed object was handed back: the context deletes nothing more
    // when the wrapper goes.
    EXPECT_EQ(wrapper.soapCtx->clist, nullptr);

    // A tree the context keeps is freed with the context, also after a reset.
    MakeViewTree(inContext, 1);
    wrapper.Reset();
    EXPECT_EQ(wrapper.soapCtx->clist, nullptr);
    MakeProfileTree(inContext, 1);
}

} // namespace
