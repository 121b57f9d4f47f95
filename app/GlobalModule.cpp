#include "app/GlobalModule.h"

#include "app/SiteAddresses.h"
#include "forms/FormGame.h"
#include "net/HTTPDownloader.h"
#include "platform/ProxyResolver.h"
#include "platform/Window.h"
#include "state/IniSettings.h"
#include "state/TextUtil.h"
#include "update/Counters.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <utility>

namespace {

std::atomic<CGlobalModule*> liveModule{nullptr};

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

CGlobalModule& GlobalModule() {
    CGlobalModule* module = liveModule.load();
    if (module == nullptr) {
        std::fputs("kelvoVarnhold: the application object is used before it exists\n", stderr);
        std::abort();
    }
    return *module;
}

CGlobalModule::CGlobalModule() : CGlobalModule(SITE_LOGIN_PAGE) {}

CGlobalModule::CGlobalModule(std::wstring loginBase) : LoginBase(std::move(loginBase)) {
    liveModule.store(this);
    Init();
    // No worker starts here: the first download starts the service.
    Downloader = new CHTTPDownloader();
    // Downloads take the proxy the browser view takes for the same address.
    Downloader->Options.FindProxies = &plat::LookUpProxies;
}

CGlobalModule::~CGlobalModule() {
    // Workers run download callbacks that reach the forms, so they stop first.
    if (Downloader != nullptr) {
        if (!Downloader->StopAll()) {
            // A worker is still inside one of our download callbacks. Once it
            // returns it would reach forms and settings destroyed from here
            // on, so the process, which is ending anyway, ends now.
            std::fflush(nullptr);
            std::_Exit(0);
        }
        delete Downloader;
        Downloader = nullptr;
    }
    CGlobalModule* self = this;
    liveModule.compare_exchange_strong(self, nullptr);
}

void CGlobalModule::Init() {
    RunCount = 0;
    LoginUrl = LoginBase;
    VersionCheckUrl = ReadIniString(L"Common", L"VersionCheck", SITE_VERSION_DESCRIPTOR);
    InstallerUrl = ReadIniString(L"Common", L"VersionDownLoad", SITE_INSTALLER);
    Refer = ReadIniString(L"Common", L"Refer", L"pexorincom");
    Uid = ReadIniString(L"Common", L"UID", L"kelvo_vhld");
    TopMost = ReadIniInt(L"Common", L"TopMost", 0);

    std::wstring install = ReadIniString(L"Install", L"InstallTime", L"");
    if (install.empty()) {
        install = FormatLocalTime(Now(), L"%Y-%m-%d %H:%M:%S");
        WriteIniString(L"Install", L"InstallTime", install);
    }
    install = RemoveAll(install.substr(0, 10), L"-");
    const std::wstring current = FormatLocalTime(Now(), L"%Y%m%d%H%M%S");

    // Values go in verbatim: the login page expects them exactly as stored.
    std::wstring query = L"refer=" + Refer + L"&uid=" + Uid + L"&version=" +
                         std::to_wstring(LAUNCHER_VERSION) + L"&installtime=" + install +
                         L"&runcount=" + std::to_wstring(GetRunCount()) + L"&curtime=" + current +
                         L"&showlogintype=3";
    if (GetRunCount() == 1) {
        query += L"&regtimes=1";
    }
    LoginUrl += (LoginUrl.find(L'?') != std::wstring::npos ? L"&" : L"?") + query;
}

std::wstring CGlobalModule::FormatLocalTime(std::int64_t time, const std::wstring& pattern) {
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr) {
        return {};
    }
    wchar_t buffer[128];
    const size_t length = std::wcsftime(buffer, std::size(buffer), pattern.c_str(), &local);
    return std::wstring(buffer, length);
}

BOOL CGlobalModule::PreTranslateMessage(MSG* msg) {
    if (plat::IsWindowVisible(FormLogin.GetHwnd()) && FormLogin.PreTranslateMessage(msg)) {
        return true;
    }
    // Asked whether its window is visible or not: a game hidden in the tray
    // still gets its keys.
    if (FormGame != nullptr && FormGame->PreTranslateMessage(msg)) {
        return true;
    }
    return false;
}
