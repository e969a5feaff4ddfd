#pragma once

// Tests wait for a condition, never for a set time: what happens decides a pass, not when it
// happens. A wait still has a limit, so that a true hang ends as a failure that names its wait
// rather than as CTest's end of the whole process; on a loaded machine, under the sanitizers, a
// window, a process or a thread can take many seconds to get there, and this is far beyond any of
// them.
constexpr int kHangGuardMs = 2 * 60 * 1000;
