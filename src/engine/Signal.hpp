// Signals with connect/disconnect. A connection made with an owner's Lifetime dies with the owner,
// so a freed node never receives a call.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Held by anything that receives signals; connections tied to it end when it is destroyed.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) : m_token(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    std::weak_ptr<void> token() const { return m_token; }

private:
    std::shared_ptr<char> m_token = std::make_shared<char>(0);
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    int connect(Slot fn) { return add(std::move(fn), {}, false); }
    int connect(const Lifetime& owner, Slot fn) { return add(std::move(fn), owner.token(), true); }

    void disconnect(int id)
    {
        for (auto& c : m_slots)
            if (c->id == id) c->alive = false;
        prune();
    }
    void disconnect_all()
    {
        for (auto& c : m_slots) c->alive = false;
        prune();
    }

    // Slots may connect or disconnect while the signal is emitted; new slots wait for the next emit.
    void emit(Args... args)
    {
        auto snapshot = m_slots;
        ++m_emitting;
        for (auto& c : snapshot) {
            if (!c->alive) continue;
            if (c->owned && c->owner.expired()) {
                c->alive = false;
                continue;
            }
            c->fn(args...);
        }
        --m_emitting;
        prune();
    }

    std::size_t connection_count() const
    {
        return std::count_if(m_slots.begin(), m_slots.end(),
                             [](const auto& c) { return c->alive && !(c->owned && c->owner.expired()); });
    }

private:
    struct Connection {
        int id;
        Slot fn;
        std::weak_ptr<void> owner;
        bool owned;
        bool alive = true;
    };

    int add(Slot fn, std::weak_ptr<void> owner, bool owned)
    {
        m_slots.push_back(
            std::make_shared<Connection>(Connection{++m_next_id, std::move(fn), std::move(owner), owned}));
        return m_next_id;
    }
    void prune()
    {
        if (m_emitting) return;
        std::erase_if(m_slots, [](const auto& c) { return !c->alive || (c->owned && c->owner.expired()); });
    }

    std::vector<std::shared_ptr<Connection>> m_slots;
    int m_next_id = 0;
    int m_emitting = 0;
};

}  // namespace engine
