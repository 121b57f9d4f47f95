// The web notification source each browser view owns; its form registers
// one handler on it right after creating the view.
#pragma once

#include "browser/EventHandler.h"
#include "browser/FEvent.h"
#include "browser/WebNotifyEventHandler.h"

// Family tag of the web notification handlers.
struct FCWebNotifyEventHandler {};

class CWebNotify
    : public CFEvent<CCWebNotifyEventHandler, FCWebNotifyEventHandler, ICWebNotifyEventHandler> {};
