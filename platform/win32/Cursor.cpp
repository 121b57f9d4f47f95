// System cursors: the system's shared cursors, which need no display and are
// never destroyed.
#include "platform/Cursor.h"

#include "platform/win32/WindowBackend.h"

namespace plat {

namespace {

// Ids this switch does not list fall to the arrow, the same as Arrow itself.
const wchar_t* SystemName(CursorId id) {
    switch (id) {
    case CursorId::Hand:
        return IDC_HAND;
    case CursorId::IBeam:
        return IDC_IBEAM;
    case CursorId::Wait:
        return IDC_WAIT;
    case CursorId::SizeWE:
        return IDC_SIZEWE;
    case CursorId::SizeNS:
        return IDC_SIZENS;
    case CursorId::SizeNWSE:
        return IDC_SIZENWSE;
    case CursorId::SizeNESW:
        return IDC_SIZENESW;
    case CursorId::SizeAll:
        return IDC_SIZEALL;
    case CursorId::Arrow:
    default:
        return IDC_ARROW;
    }
}

} // namespace

HCURSOR LoadSystemCursor(CursorId id) {
    return LoadCursorW(nullptr, SystemName(id));
}

CursorId GetCursorId(HCURSOR cursor) {
    // Shared system cursors from LoadCursorW are the same handle on every call, so equality
    // identifies them; null or any other cursor, the arrow included, gives Arrow.
    for (CursorId id :
         {CursorId::Hand, CursorId::IBeam, CursorId::Wait, CursorId::SizeWE, CursorId::SizeNS,
          CursorId::SizeNWSE, CursorId::SizeNESW, CursorId::SizeAll}) {
        if (cursor != nullptr && cursor == LoadSystemCursor(id)) {
            return id;
        }
    }
    return CursorId::Arrow;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The cursor belongs to a thread's input state, so the call goes through OnUi rather than
    // running on the caller's thread.
    return win32backend::OnUi(static_cast<HCURSOR>(nullptr), [&] { return ::SetCursor(cursor); });
}

HCURSOR GetCursor() {
    return win32backend::OnUi(static_cast<HCURSOR>(nullptr), [] { return ::GetCursor(); });
}

bool GetCursorPos(POINT* point) {
    // A null point returns false without asking the system.
    return point != nullptr && ::GetCursorPos(point) != FALSE;
}

} // namespace plat
