// Hands work from background threads to the main thread: drained once at the start of each frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class TaskQueue {
public:
    void post(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }

    // Runs every task posted so far, in order. Tasks posted while draining run next time.
    void drain()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (auto& t : tasks) t();
    }

    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_tasks.empty();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

}  // namespace engine
