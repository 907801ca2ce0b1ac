#include "station/video/XaOSD.h"

#include <atomic>

namespace {
// Set on the UI thread, read by painting code on other threads.
std::atomic<CXaOsdFormat*> g_format{nullptr};
} // namespace

void CXaOSD::SetXaOsdFormat(CXaOsdFormat* format)
{
    g_format.store(format);
}

CXaOsdFormat* CXaOSD::GetXaOsdFormat()
{
    return g_format.load();
}
