// The notification channel: handlers called in registration order with the
// values passed through, and a source that owns its handlers.
#include "browser/WebNotify.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Call {
    std::string Who;
    unsigned Code;
    WebNotifyParam Param;
    WebNotifySender Sender;
    bool operator==(const Call&) const = default;
};

class CForm {
public:
    CForm(std::string name, std::vector<Call>& log) : Name(std::move(name)), Log(log) {}

    // Like the launcher's forms: a switch that ignores codes it does not know.
    void OnWebNotify(unsigned code, WebNotifyParam param, WebNotifySender sender) {
        switch (code) {
        case WN_BEFORE_NAVIGATE:
        case WN_TITLE_CHANGE:
        case WN_OPEN_EXTERNAL:
            Log.push_back({Name, code, param, sender});
            break;
        default:
            break;
        }
    }

    std::string Name;
    std::vector<Call>& Log;
};

// Exposes the handler list, to place an entry that could not be made.
class CTestNotify : public CWebNotify {
public:
    void AddEmptyEntry() { Handlers.push_back(nullptr); }
    std::size_t Size() const { return Handlers.size(); }
};

TEST(WebNotify, HandlersAreCalledInRegistrationOrderAndTwiceWhenRegisteredTwice) {
    std::vector<Call> log;
    CForm login("login", log);
    CForm game("game", log);
    CTestNotify notify;
    // Without handlers a notification goes nowhere and is not kept for
    // handlers that come later.
    notify.Fire(WN_BEFORE_NAVIGATE, 1, 1);
    notify.AddHandler(&login, &CForm::OnWebNotify);
    notify.AddEmptyEntry();
    notify.AddHandler(&game, &CForm::OnWebNotify);
    notify.AddHandler(&login, &CForm::OnWebNotify);
    EXPECT_EQ(notify.Size(), 4u);

    // Both values are pointer-sized and pass through unchanged.
    const auto param = static_cast<WebNotifyParam>(UINTPTR_MAX - 1);
    const auto sender = reinterpret_cast<WebNotifySender>(&notify);
    static_assert(sizeof(WebNotifyParam) == sizeof(void*));
    static_assert(sizeof(WebNotifySender) == sizeof(void*));
    notify.Fire(WN_OPEN_EXTERNAL, param, sender);
    EXPECT_EQ(log, (std::vector<Call>{{"login", WN_OPEN_EXTERNAL, param, sender},
                                      {"game", WN_OPEN_EXTERNAL, param, sender},
                                      {"login", WN_OPEN_EXTERNAL, param, sender}}));
}

TEST(WebNotify, CodesAHandlerDoesNotKnowChangeNothing) {
    std::vector<Call> log;
    CForm form("form", log);
    CWebNotify notify;
    notify.AddHandler(&form, &CForm::OnWebNotify);
    for (unsigned code : {3u, 4u, 5u, 6u, WN_GET_EXTERNAL, 11u, 0xFFFFFFFFu}) {
        notify.Fire(code, 1, 2);
    }
    EXPECT_TRUE(log.empty());
}

TEST(WebNotify, TitleTextArrivesAsTheSender) {
    struct CTitleForm {
        std::wstring Title;
        void OnWebNotify(unsigned code, WebNotifyParam, WebNotifySender sender) {
            if (code == WN_TITLE_CHANGE) {
                Title = reinterpret_cast<const wchar_t*>(sender);
            }
        }
    } form;
    CWebNotify notify;
    notify.AddHandler(&form, &CTitleForm::OnWebNotify);
    {
        const std::wstring title = L"游戏 kelvo";
        notify.Fire(WN_TITLE_CHANGE, 0, reinterpret_cast<WebNotifySender>(title.c_str()));
    }
    EXPECT_EQ(form.Title, L"游戏 kelvo");
}

TEST(WebNotify, HandlerRegisteredDuringFireIsCalledFromTheNextNotificationOn) {
    struct CGrowingForm {
        CWebNotify* Notify = nullptr;
        int Calls = 0;
        void OnWebNotify(unsigned, WebNotifyParam, WebNotifySender) {
            if (++Calls == 1) {
                // Enough new entries to move the list's storage.
                for (int i = 0; i < 64; ++i) {
                    Notify->AddHandler(this, &CGrowingForm::OnWebNotify);
                }
            }
        }
    } form;
    CWebNotify notify;
    form.Notify = &notify;
    notify.AddHandler(&form, &CGrowingForm::OnWebNotify);
    notify.Fire(WN_BEFORE_NAVIGATE, 0, 0);
    EXPECT_EQ(form.Calls, 1);
    notify.Fire(WN_BEFORE_NAVIGATE, 0, 0);
    EXPECT_EQ(form.Calls, 1 + 65);
}

} // namespace
