#include "state/SystemIntegration.h"

#include "platform/Desktop.h"
#include "platform/FilePath.h"
#include "platform/Shell.h"
#include "state/DataPaths.h"

#include <filesystem>
#include <system_error>

void OpenInBrowser(const std::wstring& address) {
    // Handed to other programs as an argument, an address starting with a
    // dash would be taken as one of their options; no real address does.
    if (address.empty() || address.front() == L'-') {
        return;
    }
    if (!plat::OpenWithDefaultHandler(address)) {
        plat::OpenInFallbackBrowser(address);
    }
}

void ShowDesktop() {
    plat::ToggleShowDesktop();
}

void LaunchIconAnimate() {
    const std::wstring folder = GetDataFolder();
    // Without a data folder the name alone would be looked up elsewhere.
    if (folder.empty()) {
        return;
    }
    const std::wstring path = folder + L"iconAnimate.exe";
    std::error_code error;
    if (std::filesystem::exists(plat::ToFilePath(path), error)) {
        plat::OpenWithDefaultHandler(path);
    }
}
