// Usage markers kept in the settings file: the run counter sent with the
// login address and the activation marker set by the first loaded login
// page; and the pay page address.
#pragma once

#include <string>

// This run's counter: the stored "RunCount" plus one (a negative one counts
// as none), read and stored back in one locked step on the first call of
// the process and returned unchanged afterwards. 0, with nothing read or
// written, in the setup-finished and show-desktop modes.
int GetRunCount();

// True when "ActiveCount" reads as exactly 1.
bool IsActivated();

// Stores "ActiveCount" = 1.
void MarkActivated();

std::wstring GetPayPageUrl();
