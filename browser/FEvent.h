// A notification source: handlers in registration order, each called in
// turn and synchronously, so a handler can still influence the event that
// caused the notification (for example cancel a navigation).
#pragma once

#include "browser/WebNotifyCodes.h"

#include <cstddef>
#include <new>
#include <vector>

// Concrete: the handler template bound to a host class and member function.
// Tag: names the family; nothing is required of it.
template <template <class, class> class Concrete, class Tag, class Interface>
class CFEvent {
public:
    CFEvent() = default;
    CFEvent(const CFEvent&) = delete;
    CFEvent& operator=(const CFEvent&) = delete;

    virtual ~CFEvent() {
        for (Interface* handler : Handlers) {
            delete handler;
        }
    }

    // No duplicate check: registering twice means being called twice.
    template <class T>
    void AddHandler(T* target, void (T::*method)(unsigned, WebNotifyParam, WebNotifySender)) {
        using Handler = Concrete<T, decltype(method)>;
        // A handler that cannot be made leaves an empty entry, skipped later.
        Handlers.push_back(new (std::nothrow) Handler(target, method));
    }

    void Fire(unsigned code, WebNotifyParam param, WebNotifySender sender) {
        // By index and up to the count at the start: a handler that registers
        // another one while being called neither invalidates the walk nor
        // receives a notification from before its registration.
        const std::size_t count = Handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (Interface* handler = Handlers[i]) {
                handler->Invoke(code, param, sender);
            }
        }
    }

protected:
    std::vector<Interface*> Handlers; // owned; null entries are skipped
};
