/*
 * Keeps a Coin node alive while a CoinRef holds it. A copy adds a reference, destruction drops
 * one, and a move passes it on without changing the count.
 */
#pragma once

#include <utility>

// Holds one reference to a Coin node (ref on taking, unref on letting go).
template <typename T>
class CoinRef
{
public:
    CoinRef() = default;
    explicit CoinRef(T *node) : m_node(node)
    {
        if (m_node)
            m_node->ref();
    }
    CoinRef(const CoinRef &other) : CoinRef(other.m_node) {}
    CoinRef(CoinRef &&other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}
    // Taking other by value lets one operator serve both copy and move. The old node is unreffed
    // when other is destroyed.
    CoinRef &operator=(CoinRef other) noexcept
    {
        std::swap(m_node, other.m_node);
        return *this;
    }
    ~CoinRef()
    {
        if (m_node)
            m_node->unref();
    }

    T *get() const { return m_node; }
    T *operator->() const { return m_node; }
    explicit operator bool() const { return m_node != nullptr; }

private:
    T *m_node = nullptr;
};
