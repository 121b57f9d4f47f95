// Emptying the embedded web engine's cache as a command of its own, with
// an answer the player can be given.
#pragma once

namespace plat {

// Empties the engine's cache (disk and memory), cookies and local storage
// staying, and waits for the engine to finish. Meanwhile messages posted to
// the launcher's windows stay queued, so nothing else runs in the middle of
// the command. True when the engine reports the cache gone; false when it
// reports a failure or does not answer in time.
bool PurgeWebCache();

} // namespace plat
