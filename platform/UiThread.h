// Carrying work over to the UI thread. Only the UI thread touches the window
// system; other threads hand their calls over with these.
#pragma once

#include <functional>

namespace plat {

// Runs task on the UI thread and waits for it; on the UI thread itself it
// runs at once. Returns false without running it when the UI thread's
// message loop has ended (or ends while waiting), so a worker never waits
// for a loop that will not come back. Tasks run also inside modal loops
// (message boxes, drags).
bool RunOnUiThread(const std::function<void()>& task);

// Queues task for the UI thread without waiting (for example to release an
// object after the message being handled has finished). False when the loop
// has ended.
bool PostToUiThread(std::function<void()> task);
// Queues task for the moment the outermost message loop waits for its next
// message: then no window procedure, toolkit or browser event handler and
// no nested loop is running, so objects they might still use can go. False
// when the loop has ended.
bool PostToUiThreadWhenIdle(std::function<void()> task);

} // namespace plat
