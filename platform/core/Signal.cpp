#include "platform/core/Signal.h"

#include <algorithm>

namespace signal_detail {

void Core::Remove(uint64_t id) {
    for (Listener& l : listeners)
        if (l.id == id) l.call = nullptr;
    if (emitting == 0) std::erase_if(listeners, [](const Listener& l) { return !l.call; });
}

void Core::Emit(const void* event) {
    ++emitting;
    // Listeners added during the delivery join at the end and are not called for this event.
    const size_t n = listeners.size();
    for (size_t i = 0; i < n; ++i) {
        Listener& l = listeners[i];
        if (!l.call) continue;
        if (l.owned && !l.owner) {
            l.call = nullptr;  // its component is gone
            continue;
        }
        // Copy: the listener may unsubscribe itself (and the vector may grow) while it runs.
        auto call = l.call;
        call(event);
    }
    if (--emitting == 0) std::erase_if(listeners, [](const Listener& l) { return !l.call; });
}

size_t Core::Count() const {
    return static_cast<size_t>(std::count_if(listeners.begin(), listeners.end(),
                                             [](const Listener& l) { return l.call && (!l.owned || l.owner); }));
}

}  // namespace signal_detail
