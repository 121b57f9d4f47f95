/*
 * Holds the helpers every demo page is built with: loopback addresses, HTML escaping, the shared
 * page frame with its base style sheet, and the not-found page.
 */
#include "DemoPages.h"

namespace demo {

namespace {

// Shared by every page: the operator's night-blue and brass look.
constexpr std::string_view BASE_STYLES = R"CSS(
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body {
  font: 14px/1.6 "Noto Sans CJK SC", "WenQuanYi Zen Hei", "Microsoft YaHei", sans-serif;
  color: #e9dfc7;
  background: #0c1424;
}
a { color: #f0c56a; text-decoration: none; }
a:hover { color: #ffe3a3; text-decoration: underline; }
.brand { font-weight: 700; letter-spacing: 1px; color: #f3cf7a; }
.brand small { font-weight: 400; color: #9fb1cf; letter-spacing: 0; margin-left: 8px; }
.topbar {
  display: flex; align-items: center; gap: 28px; height: 56px; padding: 0 40px;
  background: linear-gradient(#16243f, #101a30); border-bottom: 1px solid #3b4a6b;
}
.topbar nav a { margin-right: 20px; color: #c9d4ea; }
.topbar nav a.current { color: #f3cf7a; }
.page { max-width: 1040px; margin: 0 auto; padding: 28px 40px 48px; }
.panel {
  background: rgba(22, 34, 60, 0.85); border: 1px solid #34456a; border-radius: 6px;
  padding: 18px 22px; margin-bottom: 18px;
}
.panel h2 { margin: 0 0 10px; font-size: 17px; color: #f3cf7a; }
.muted { color: #8fa0bf; }
.button {
  display: inline-block; padding: 8px 22px; border: 1px solid #c99a3c; border-radius: 4px;
  background: linear-gradient(#f6d27e, #c8902f); color: #2a1a05; font-weight: 700; cursor: pointer;
}
.button:hover { color: #2a1a05; text-decoration: none; filter: brightness(1.08); }
.footer { text-align: center; color: #66779a; font-size: 12px; padding: 18px 0 28px; }
)CSS";

} // namespace

std::string Address(int port, std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    // Reserves the input size, the least the output can be, since escaping only adds bytes.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Every other byte passes through unchanged, so multi-byte UTF-8 text stays intact.
            // For example, a<b & 'c' becomes a&lt;b &amp; &#39;c&#39;.
            out += c;
        }
    }
    return out;
}

std::string PageFrame(std::string_view title, std::string_view bodyClass, std::string_view styles,
                      std::string_view body) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Only the title is escaped here. bodyClass, styles and body go in as they are, so callers
    // must escape any request text inside them first.
    page += "<title>" + HtmlEscape(title) + "</title>\n<style>";
    page += BASE_STYLES;
    // The page's own styles follow the base sheet, so where both set a rule with equal
    // specificity, the page's rule wins.
    page += styles;
    page += "</style>\n</head>\n<body class=\"";
    page += bodyClass;
    page += "\">\n";
    page += body;
    page += "\n</body>\n</html>\n";
    return page;
}

std::string NotFoundPage() {
    // Each site's error handler also serves this page for any error response that has no body yet.
    return PageFrame("页面不存在 - kelvoVarnhold", "", "",
                     R"HTML(<div class="page"><div class="panel"><h2>页面不存在</h2>
<p class="muted">您访问的页面已经移走或从未存在。</p></div></div>)HTML");
}

} // namespace demo
