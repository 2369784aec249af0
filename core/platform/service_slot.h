#pragma once

#include <functional>
#include <memory>

namespace platform::detail {

// The slot of one platform service: what a test set, else the default the
// host or a library registered, else the built-in fallback `F`.
template <typename T, typename F>
class ServiceSlot
{
public:
    T &get()
    {
        if (!m_current)
            m_current = m_factory ? m_factory() : std::make_unique<F>();
        return *m_current;
    }
    void set(std::unique_ptr<T> service) { m_current = std::move(service); }
    void setDefault(std::function<std::unique_ptr<T>()> factory) { m_factory = std::move(factory); }

private:
    std::unique_ptr<T> m_current;
    std::function<std::unique_ptr<T>()> m_factory;
};

} // namespace platform::detail
