#pragma once
// The wrappers' getters and setters answer through out parameters; a null
// one is a failed call, not a crash.
namespace xawrappers {

template <class T>
bool Put(T* out, const T& value)
{
    if (!out)
        return false;
    *out = value;
    return true;
}

} // namespace xawrappers
