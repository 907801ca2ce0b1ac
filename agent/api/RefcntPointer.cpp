/*
 * Copies of the holder share one counted object: copying adds a reference, and Reset drops it,
 * deleting the object and closing its library handle only on the last release.
 */
#include "agent/api/RefcntPointer.h"

#include <dlfcn.h>

namespace SysUtils {

RefcntPointer::RefcntPointer(const RefcntPointer& other) : m_module(other.m_module), m_object(other.m_object)
{
    if (m_object != nullptr)
        m_object->AddRef();
}

RefcntPointer& RefcntPointer::operator=(const RefcntPointer& other)
{
    // Also covers self-assignment, where resetting first could delete the object before AddRef
    // runs.
    if (m_object == other.m_object)
        return *this;
    Reset();
    m_module = other.m_module;
    m_object = other.m_object;
    if (m_object != nullptr)
        m_object->AddRef();
    return *this;
}

RefcntPointer::~RefcntPointer()
{
    Reset();
}

void RefcntPointer::Reset()
{
    if (m_object == nullptr)
        return;
    if (m_object->Release() != 0) {
        m_object = nullptr;
        m_module = nullptr;
        return;
    }
    // The object is deleted before dlclose, because its destructor's code lives in that library.
    delete m_object;
    m_object = nullptr;
    if (m_module != nullptr) {
        ::dlclose(m_module);
        m_module = nullptr;
    }
}

} // namespace SysUtils
