// Proxies from the user's browser settings in the registry.
#include "platform/ProxyResolver.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

namespace {

constexpr wchar_t SETTINGS_KEY[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Writes fixed proxy settings under the current user's key: the enable flag as a DWORD, the server
// and bypass lists as strings whose byte length includes the terminating null; the two
// automatic-configuration values are deleted so only these fixed entries remain.
void SetSettings(DWORD enable, const wchar_t* server, const wchar_t* bypass) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                   sizeof enable);
    for (const auto& [name, value] :
         {std::pair{L"ProxyServer", server}, std::pair{L"ProxyOverride", bypass}}) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    RegDeleteValueW(key, L"AutoConfigURL");
    RegDeleteValueW(key, L"AutoDetect");
    RegCloseKey(key);
}

using List = std::vector<std::string>;

// The settings are the whole prefix's: other programs under test (the
// downloader's transport) must not see this test's proxies. HKCU is
// redirected, for this process only, to a key of its own.
class CPrivateUserKey {
public:
    // The key name carries the process id, so parallel test processes never share one; Overridden
    // is false if the key could not be created or the override failed, and the test then stops.
    CPrivateUserKey() {
        const std::wstring name =
            L"Software\\kelvo-proxy-test-" + std::to_wstring(GetCurrentProcessId());
        RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &Key, nullptr);
        Name = name;
        Overridden =
            Key != nullptr && RegOverridePredefKey(HKEY_CURRENT_USER, Key) == ERROR_SUCCESS;
    }
    // The override is undone first, so the deletion runs against the real current-user key under
    // which the private key was created.
    ~CPrivateUserKey() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (Key != nullptr) {
            RegCloseKey(Key);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, Name.c_str());
    }
    bool Overridden = false;

private:
    HKEY Key = nullptr;
    std::wstring Name;
};

} // namespace

TEST(Win32Proxy, FixedSettingsPerSchemeWithTheirBypassList) {
    CPrivateUserKey privateKey;
    ASSERT_TRUE(privateKey.Overridden);
    // A stop flag of 0 lets each lookup run; the one holding 1 at the end makes the lookup return
    // no proxies at all.
    const std::atomic<int32_t> go{0};
    SetSettings(1, L"http=web.proxy:8080;https=secure.proxy:8443;socks=sock.proxy:1080",
                L"*.kelvo.example;<local>;10.*");
    struct Case {
        const char* Url;
        List Expected;
    };
    for (const Case& c : {
             Case{"http://www.other.example/a", {"http://web.proxy:8080"}},
             Case{"https://pay.other.example/", {"http://secure.proxy:8443"}},
             Case{"ftp://files.other.example/", {"socks://sock.proxy:1080"}},
             Case{"http://game.kelvo.example:47801/client", {"direct://"}},
             Case{"http://GAME.Kelvo.Example/", {"direct://"}},
             Case{"http://intranet/", {"direct://"}},
             Case{"http://10.1.2.3/", {"direct://"}},
             Case{"http://user@www.other.example/", {"http://web.proxy:8080"}},
         }) {
        EXPECT_EQ(plat::LookUpProxies(c.Url, go), c.Expected) << c.Url;
    }

    // A server with no scheme= prefix serves every scheme; with ProxyEnable 0 the same server is
    // not used.
    SetSettings(1, L"one.proxy:3128", L"");
    EXPECT_EQ(plat::LookUpProxies("https://x.example/", go), List{"http://one.proxy:3128"});
    SetSettings(0, L"one.proxy:3128", L"");
    EXPECT_EQ(plat::LookUpProxies("https://x.example/", go), List{"direct://"});

    const std::atomic<int32_t> stopped{1};
    EXPECT_TRUE(plat::LookUpProxies("https://x.example/", stopped).empty());
}
