// What the update takes from outside itself: the installer signing key or
// signer, how elevation is asked for, and how the player is told. The
// launcher runs on the defaults; tests replace single parts instead of
// rebuilding the launcher. Set before the version check starts: the download workers read
// these afterwards without a lock.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <optional>
#include <string>

struct UpdateSettings {
    // Ed25519 public key as 64 hex digits that installers must be signed
    // with; empty starts installers unchecked. Defaults to the build setting
    // KELVO_UPDATE_PUBLIC_KEY.
    std::string PublicKeyHex;
    // Where installers carry their own code signature (Windows): the
    // thumbprint of the certificate they must be signed with, 40 or 64 hex
    // digits; empty starts installers unchecked. Defaults to the build
    // setting KELVO_UPDATE_SIGNER_THUMBPRINT.
    std::string SignerThumbprint;
    // The program that asks the user for elevation; looked up on PATH when
    // it holds no "/".
    std::wstring ElevationProgram = L"pkexec";
    // Stands in for the process's own elevation when set.
    std::optional<bool> Elevated;
    // Tells the player and returns once the player has closed the prompt;
    // false when it could not be shown at all. Empty: a message box.
    std::function<bool(HWND owner, const std::wstring& text, const std::wstring& caption)>
        ShowPrompt;
};

// The process-wide settings, created with the defaults on first use.
UpdateSettings& CurrentUpdateSettings();
