// The numbered notifications a browser view hands to its form, and the
// types of their two values. param and sender carry addresses, so both are
// as wide as a pointer.
#pragma once

#include <cstdint>

using WebNotifyParam = std::uintptr_t;
using WebNotifySender = std::intptr_t;

constexpr unsigned WN_DOCUMENT_COMPLETE = 0;
constexpr unsigned WN_NAVIGATE_ERROR = 1;
// The page asked for the host's external object; param is the address of
// the out slot. No form answers it, so pages see no external object.
constexpr unsigned WN_GET_EXTERNAL = 2;
constexpr unsigned WN_BEFORE_NAVIGATE = 7;
constexpr unsigned WN_NAVIGATE_COMPLETE = 8;
// sender is the address of the zero-terminated title, valid only during the
// call: a handler that keeps it copies it.
constexpr unsigned WN_TITLE_CHANGE = 9;
constexpr unsigned WN_OPEN_EXTERNAL = 10;
// The page's process ended or stopped answering; the view shows nothing
// useful until the next Navigate or Refresh, which load anew.
constexpr unsigned WN_PAGE_FAILED = 11;
// The page shows an element full screen over the whole view (only once the
// form called SetFullScreenAllowed): the form makes the view cover the
// monitor until WN_LEAVE_FULLSCREEN, then restores its previous mode and
// layout.
constexpr unsigned WN_ENTER_FULLSCREEN = 12;
constexpr unsigned WN_LEAVE_FULLSCREEN = 13;
