// How the launcher touches the rest of the desktop: starting at login, the
// user's browser, the show-desktop toggle and the companion program. None of
// these keep state of their own; the files and the desktop are the state.
#pragma once

#include <string>

// The login start entry (platform/AutoStart.h). Any entry of the launcher's
// name counts as enabled, whatever it holds, so a hand-edited entry still
// shows as checked and can be removed from the menu.
bool IsAutoStartEnabled();
// Adds the entry for this executable (add) or removes it.
bool SetAutoStart(bool add);
bool AddAutoStart(const std::wstring& executablePath);
// False when there was no entry to remove.
bool RemoveAutoStart();
// Where the entry is written: $XDG_CONFIG_HOME/autostart/kelvoVarnhold.desktop
// on the Linux desktop.
std::wstring GetAutoStartEntryPath();

// The desktop's handler for the address; the platform's fallback browser
// (platform/Shell.h) when the desktop has none. Failures are silent.
void OpenInBrowser(const std::wstring& address);
// Minimises every window, or brings them back when the desktop is showing.
void ShowDesktop();
// Starts "iconAnimate.exe" from the data folder when it is there.
void LaunchIconAnimate();
