#pragma once
// Holder of one reference to a reference-counted object that an outside
// library (the streaming engine) makes: a video frame, an audio block or a
// metadata block. It also remembers the library that made the object: the
// library took one count of its own dlopen handle for each object it made,
// and the holder that drops the object's last reference deletes the object
// and then closes that handle, so the library stays loaded until the last of
// its objects is gone.
//
// The layout crosses to the engine by value: {table of virtual operations,
// library handle, object}, at the native pointer width.

namespace SysUtils {

// The operations a counted object offers, in this order. Counts are changed
// atomically by the object, so copies may live on several threads.
class IRefcntObject {
public:
    // Called by the holder once the count reached 0.
    virtual ~IRefcntObject() = default;
    virtual void AddRef() = 0;
    // Drops one reference and answers the references left; it never deletes
    // the object.
    virtual long Release() = 0;
    // The object's bytes; may be null.
    virtual void* Data() = 0;
};

class RefcntPointer {
public:
    RefcntPointer() = default;
    // Takes over one reference the caller already holds, and one count of
    // `module` (a dlopen handle; may be null).
    RefcntPointer(void* module, IRefcntObject* object) : m_module(module), m_object(object) {}
    RefcntPointer(const RefcntPointer& other);
    RefcntPointer& operator=(const RefcntPointer& other);
    virtual ~RefcntPointer();

    bool IsEmpty() const { return m_object == nullptr; }
    IRefcntObject* Object() const { return m_object; }
    void* Module() const { return m_module; }
    // The object's data pointer; null for an empty holder.
    void* Data() const { return m_object != nullptr ? m_object->Data() : nullptr; }
    // Drops this holder's reference (as on destruction) and leaves it empty.
    void Reset();

private:
    void* m_module = nullptr;
    IRefcntObject* m_object = nullptr;
};

} // namespace SysUtils
