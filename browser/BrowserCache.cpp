#include "browser/BrowserCache.h"

#include "platform/WebCache.h"
#include "platform/WebView.h"
#include "state/DataPaths.h"

void UseLauncherWebsiteData() {
    const std::wstring dataFolder = GetDataFolder();
    // Without a data folder the browser keeps everything in memory rather
    // than writing to an undefined place.
    plat::SetWebsiteDataFolder(dataFolder.empty() ? std::wstring() : dataFolder + L"browser/");
}

bool PurgeBrowserCache() {
    UseLauncherWebsiteData();
    return plat::PurgeWebCache();
}
