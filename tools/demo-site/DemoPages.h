// The demo operator's pages and files. Every page is our own text and art,
// drawn with CSS and canvas so the site needs no picture files.
#pragma once

#include "DemoOptions.h"

#include <string>
#include <string_view>

namespace demo {

constexpr int GAME_PORT = 47801;
constexpr int MAIN_PORT = 47802;
constexpr int PAY_PORT = 47803;
constexpr int FORUM_PORT = 47804;

// http://127.0.0.1:PORT followed by path.
std::string Address(int port, std::string_view path = "");

// Text placed into a page must never become markup.
std::string HtmlEscape(std::string_view text);

// The operator's common look: one style sheet, one page frame.
std::string PageFrame(std::string_view title, std::string_view bodyClass, std::string_view styles,
                      std::string_view body);

// query: the raw query string the page was asked with, shown on the page.
std::string LoginPage(std::string_view query);
std::string LoginFailedPage();
// server: the wd_server value ("s12"); account as typed on the login page.
std::string GamePage(std::string_view server, std::string_view account);
std::string GameFrontPage();
std::string ServicePage();
std::string PayPage();
std::string ForumPage();
std::string NotFoundPage();

std::string UpdateDescriptor(const DemoOptions& options);
std::string InstallerScript();

} // namespace demo
