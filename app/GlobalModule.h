// The one application-wide object: it owns the launcher's windows and the
// download service, and holds the launch parameters read from the settings
// file together with the login address composed from them.
#pragma once

#include "forms/FormBack.h"
#include "forms/FormLogin.h"
#include "platform/MessageLoop.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>

class CFormGame;
class CHTTPDownloader;
struct DownloadTask;

// The launcher's own version: sent with the login address and compared with
// the update descriptor.
inline constexpr int LAUNCHER_VERSION = 1000;

class CGlobalModule : public plat::IMessageFilter {
public:
    // Registers itself as the live instance (see GlobalModule()) before it
    // reads any setting, so that code run by Init can already reach it.
    CGlobalModule();
    // The same with another login page base; lets a caller point the whole
    // launch at a different page without rebuilding.
    explicit CGlobalModule(std::wstring loginBase);
    virtual ~CGlobalModule();

    CGlobalModule(const CGlobalModule&) = delete;
    CGlobalModule& operator=(const CGlobalModule&) = delete;

    // Reads the launch parameters, records the installation time on the
    // first run, obtains the run counter and composes LoginUrl.
    void Init();

    std::wstring GetLoginUrl() const { return LoginUrl; }

    // The message loop's one filter: keys and clicks go to the visible login
    // window first, then to the game window, before normal dispatch.
    BOOL PreTranslateMessage(MSG* msg) override;

    // time (seconds since 1970) as local time formatted by a strftime
    // pattern; empty when it cannot be converted or the result would exceed
    // 127 characters.
    static std::wstring FormatLocalTime(std::int64_t time, const std::wstring& pattern);

    // The end of one of the update's downloads (see update/VersionCheck.h):
    // decides on the descriptor, starts the installer. Runs on a download
    // worker; task is valid only during the call.
    void OnDownloadFinished(std::int32_t tag, std::int32_t result, DownloadTask* task);

    HINSTANCE Instance = nullptr;
    std::wstring Title;       // at most 99 characters are kept
    std::wstring WindowClass; // at most 99 characters are kept
    CFormBack FormBack;
    CFormLogin FormLogin;
    CFormGame* FormGame = nullptr;         // owned; null while no game window exists
    CHTTPDownloader* Downloader = nullptr; // owned
    std::wstring OfferedVersion;
    std::wstring LoginUrl;
    std::wstring VersionCheckUrl;
    std::wstring InstallerUrl;
    std::wstring Refer;
    std::wstring Uid;
    std::int32_t TopMost = 0;
    std::int32_t RunCount = 0; // 0: not yet obtained in this process
    std::wstring LoginBase;    // the login page without query, as Init starts from it
};

// The live CGlobalModule. Only valid while one exists; asking without one is
// a programming error and ends the process.
CGlobalModule& GlobalModule();
