// System cursors. Handles are shared and never destroyed, and can be taken
// before the display is open (for example by static objects).
#pragma once

#include "platform/Types.h"

namespace plat {

enum class CursorId { Arrow, Hand, IBeam, Wait, SizeWE, SizeNS, SizeNWSE, SizeNESW, SizeAll };

HCURSOR LoadSystemCursor(CursorId id);
CursorId GetCursorId(HCURSOR cursor);

// Shows cursor over the launcher window under the pointer (or the one last
// under it) and returns the previous cursor; null hides nothing and keeps
// the arrow.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The pointer position in screen coordinates.
bool GetCursorPos(POINT* point);

} // namespace plat
