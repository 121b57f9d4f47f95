// Messages from other processes reach a launcher window only when its class
// lets them in, the same rule as on the Linux desktop; everything else is
// dropped before any procedure sees it, whichever loop takes it. The other
// process is the shipped kelvo-post.exe.
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "tests/win32_windows/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <ios>
#include <thread>

using namespace wintest;

namespace {

// The launcher's class name, which kelvo-post looks for.
const std::wstring CLASS = L"Mydexil";
constexpr UINT LET_IN = WM_USER + 201;
constexpr UINT ALSO_LET_IN = WM_USER + 206;

class OutsideMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        RegisterTestClass(CLASS, {LET_IN, ALSO_LET_IN});
        Log().clear();
        SetAnswer(nullptr);
        Hwnd = CreateTestWindow(CLASS, 0, 0, 60, 60);
        ASSERT_NE(Hwnd, nullptr);
    }
    void TearDown() override { plat::DestroyWindow(Hwnd); }

    int Post(const std::wstring& arguments) {
        return RunProgram(BuiltProgram(KELVO_POST_EXE), arguments);
    }
    // Posts the strays, then a message that is let in: the strays were
    // taken before it, so once it has arrived their fate is known.
    void PostThenMark(const std::vector<std::wstring>& strays, WPARAM mark) {
        for (const std::wstring& stray : strays) {
            EXPECT_EQ(Post(stray), 0) << "kelvo-post found the window for " << stray.c_str();
        }
        EXPECT_EQ(Post(std::to_wstring(LET_IN) + L" " + std::to_wstring(mark)), 0);
        ASSERT_TRUE(PumpUntil([&] {
            for (const Seen& seen : Log()) {
                if (seen.Message == LET_IN && seen.WParam == mark) {
                    return true;
                }
            }
            return false;
        }));
    }
    HWND Hwnd = nullptr;
};

} // namespace

TEST_F(OutsideMessages, WhatTheClassLetsInArrivesWithItsParameters) {
    EXPECT_EQ(Post(std::to_wstring(ALSO_LET_IN) + L" 4294967295 -2147483648"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Received(Hwnd, ALSO_LET_IN); }));
    for (const Seen& seen : Log()) {
        if (seen.Message == ALSO_LET_IN) {
            EXPECT_EQ(seen.WParam, 4294967295u);
            EXPECT_EQ(seen.LParam, -2147483648LL);
        }
    }
}

TEST_F(OutsideMessages, StraysNeitherReachTheProcedureNorEndTheLoop) {
    // The launcher's own entry message, an erase with a bogus surface, a
    // destruction, a close the class does not let in, a command, a timer
    // with a procedure address, and the quit message.
    const std::vector<UINT> strays = {WM_USER + 200, WM_ERASEBKGND, WM_DESTROY, WM_CLOSE,
                                      WM_COMMAND,    WM_TIMER,      WM_QUIT,    WM_USER + 5};
    std::vector<std::wstring> lines;
    for (UINT stray : strays) {
        lines.push_back(std::to_wstring(stray) + L" 1 4198400");
    }
    PostThenMark(lines, 77);
    for (UINT stray : strays) {
        for (const Seen& seen : Log()) {
            EXPECT_FALSE(seen.Message == stray && seen.WParam == 1 && seen.LParam == 4198400)
                << "stray " << stray << " reached the procedure";
        }
    }
    EXPECT_TRUE(plat::IsWindow(Hwnd));
}

TEST_F(OutsideMessages, StraysAreDroppedInsideNestedLoopsToo) {
    // A loop of the system's own (as a message box or menu runs) takes the
    // stray; it must be screened there as well.
    EXPECT_EQ(Post(std::to_wstring(WM_USER + 200) + L" 9 9"), 0);
    EXPECT_EQ(Post(std::to_wstring(LET_IN) + L" 9 9"), 0);
    for (int i = 0; i < 400 && !Received(Hwnd, LET_IN); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    EXPECT_TRUE(Received(Hwnd, LET_IN));
    EXPECT_FALSE(Received(Hwnd, WM_USER + 200));
}

TEST_F(OutsideMessages, SentFromAnotherThreadIsScreenedLikePosted) {
    SetAnswer([](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 99;
        return message == LET_IN || message == WM_USER + 200;
    });
    LRESULT allowed = 0;
    LRESULT refused = -1;
    bool done = false;
    std::thread stranger([&] {
        // A plain cross-thread send, as another process's send arrives.
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(Hwnd, LET_IN, 0, 0, SMTO_BLOCK, 20000, &answer);
        allowed = static_cast<LRESULT>(answer);
        answer = 12345;
        SendMessageTimeoutW(Hwnd, WM_USER + 200, 0, 0, SMTO_BLOCK, 20000, &answer);
        refused = static_cast<LRESULT>(answer);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    stranger.join();
    EXPECT_EQ(allowed, 99);
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(Received(Hwnd, WM_USER + 200));
}

TEST(KelvoPost, CommandLineAndMissingWindow) {
    // No window of the class exists in this case.
    struct Case {
        const wchar_t* Arguments;
        int Exit;
    };
    for (const Case& c : {Case{L"", 2}, Case{L"12x", 2}, Case{L"1225 -1", 2},
                          Case{L"1225 1 2147483648", 2}, Case{L"1 2 3 4", 2}, Case{L"1225", 1}}) {
        const int exit = RunProgram(BuiltProgram(KELVO_POST_EXE), c.Arguments);
        EXPECT_EQ(exit, c.Exit) << c.Arguments << " ended with 0x" << std::hex
                                << static_cast<unsigned>(exit);
    }
}
