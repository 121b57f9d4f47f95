// Binds a notification handler interface to a member function of a host
// object (a form). The base keeps the binding; the derived template makes
// the call, so further interfaces can reuse the base.
#pragma once

#include "browser/WebNotifyEventHandler.h"

template <class T, class Method, class Interface>
class CEventHandler : public Interface {
public:
    CEventHandler(T* target, Method method) : Target(target), Method_(method) {}

    void Invoke(unsigned, WebNotifyParam, WebNotifySender) override {}

protected:
    T* Target;      // not owned: the host outlives its browser view
    Method Method_; // "Method" names the type parameter
};

template <class T, class Method>
class CCWebNotifyEventHandler : public CEventHandler<T, Method, ICWebNotifyEventHandler> {
    using Base = CEventHandler<T, Method, ICWebNotifyEventHandler>;

public:
    using Base::Base;

    void Invoke(unsigned code, WebNotifyParam param, WebNotifySender sender) override {
        T* const target = this->Target;
        const Method method = this->Method_;
        (target->*method)(code, param, sender);
    }
};
