#pragma once
// Sets the process's XASP login key setting for the life of the object (the
// setting is read at every login, on the test's own thread).
#include <string>

#include "common/ProductConfig.h"

class ScopedLoginKey {
public:
    explicit ScopedLoginKey(std::string key) : m_old(ProductConfig::Instance().xaspLoginKey)
    {
        ProductConfig::Instance().xaspLoginKey = std::move(key);
    }
    ~ScopedLoginKey() { ProductConfig::Instance().xaspLoginKey = m_old; }
    ScopedLoginKey(const ScopedLoginKey&) = delete;
    ScopedLoginKey& operator=(const ScopedLoginKey&) = delete;

private:
    std::string m_old;
};
