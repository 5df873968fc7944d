// A value that several threads read and write: every access copies it under a lock.
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class CLocked {
public:
    CLocked() = default;
    explicit CLocked(T value) : m_value(std::move(value)) {}
    CLocked(const CLocked&) = delete;
    CLocked& operator=(const CLocked&) = delete;

    T Get() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_value;
    }

    void Set(T value) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
