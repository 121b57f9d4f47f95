// What a notification source calls: one object per registered handler.
#pragma once

#include "browser/WebNotifyCodes.h"

class ICWebNotifyEventHandler {
public:
    virtual void Invoke(unsigned code, WebNotifyParam param, WebNotifySender sender) = 0;
    virtual ~ICWebNotifyEventHandler() = default;
};
