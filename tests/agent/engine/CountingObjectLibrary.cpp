// A small library that makes counted objects the way the streaming engine
// does: each object takes one count of the library's own handle, which the
// last holder closes. The tests watch its counts and whether it stays loaded.
#include <dlfcn.h>

#include <atomic>

#include "agent/api/RefcntPointer.h"

namespace {

std::atomic<int> g_alive{0};

class CountedObject final : public SysUtils::IRefcntObject {
public:
    CountedObject() { g_alive.fetch_add(1); }
    ~CountedObject() override { g_alive.fetch_sub(1); }
    void AddRef() override { m_count.fetch_add(1); }
    long Release() override { return m_count.fetch_sub(1) - 1; }
    void* Data() override { return m_bytes; }
    long Count() const { return m_count.load(); }

private:
    std::atomic<long> m_count{1};
    char m_bytes[4] = {'d', 'a', 't', 'a'};
};

} // namespace

extern "C" {

// A new object with one reference, and one count of this library in `module`.
SysUtils::IRefcntObject* xatest_make_counted(void** module)
{
    Dl_info info{};
    ::dladdr(reinterpret_cast<const void*>(&xatest_make_counted), &info);
    *module = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    return new CountedObject();
}

long xatest_count_of(SysUtils::IRefcntObject* object)
{
    return static_cast<CountedObject*>(object)->Count();
}

int xatest_alive()
{
    return g_alive.load();
}
}
