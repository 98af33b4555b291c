#pragma once
// A list of subscribers to one event, run in the order they were added. Table row hooks and
// the data module's plan hook are such lists, so the pages and the organizer each add their
// own without replacing another's.
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kp {

template <typename... Args>
class Hooks {
public:
    using Function = std::function<void(Args...)>;
    // Names one subscription for remove(); never 0 and never handed out twice by one list.
    using Id = quint64;

    Id add(Function function)
    {
        m_entries.push_back({++m_lastId, std::move(function)});
        return m_lastId;
    }
    // False when id is not subscribed (any more).
    bool remove(Id id)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [id](const Entry &e) { return e.id == id; });
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

    // Runs the subscribers in order. One removed during the run is not called any more; one
    // added during the run is called from the next run on. An exception ends the run: the
    // later subscribers are not called and the exception reaches the caller.
    void operator()(Args... args) const
    {
        std::vector<Id> ids;
        ids.reserve(m_entries.size());
        for (const Entry &e : m_entries)
            ids.push_back(e.id);
        for (const Id id : ids) {
            const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                         [id](const Entry &e) { return e.id == id; });
            if (it == m_entries.end() || !it->function)
                continue;
            const Function function = it->function; // it may remove itself while it runs
            function(args...);
        }
    }

private:
    struct Entry {
        Id id;
        Function function;
    };
    std::vector<Entry> m_entries;
    Id m_lastId = 0;
};

} // namespace kp
