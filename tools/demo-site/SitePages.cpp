/*
 * Builds the HTML for the demo site's four fixed pages: the game front page, the service centre,
 * the recharge page and the forum. Each page function starts with TopBar, which marks that page's
 * own link as current. It then appends a fixed body and the shared FOOTER, and hands the result, a
 * title and optional extra CSS to PageFrame. Links come from Address with a port constant, so each
 * section points at its own port. No state is kept, and every call builds its string again.
 */
#include "DemoPages.h"

namespace demo {

namespace {

// Builds the shared navigation bar. The link whose Key equals current gets class="current", so
// each page highlights its own section. A key that matches none leaves every link plain. The four
// Keys differ, so at most one link is ever marked.
std::string TopBar(std::string_view current) {
    struct Link {
        std::string_view Key;
        std::string_view Label;
        // Href is an owned string, unlike Key and Label, because Address builds it at run time
        // from a port constant and a path.
        std::string Href;
    };
    // The array order is the order of the links in the bar.
    const Link links[] = {
        {"home", "官网首页", Address(GAME_PORT, "/")},
        {"forum", "玩家论坛", Address(FORUM_PORT, "/")},
        {"pay", "充值中心", Address(PAY_PORT, "/?game=vhld")},
        {"service", "客服中心", Address(MAIN_PORT, "/service.html")},
    };
    std::string bar =
        R"HTML(<div class="topbar"><span class="brand">kelvoVarnhold</span><nav>)HTML";
    for (const Link& link : links) {
        bar += "<a href=\"" + link.Href + "\"";
        if (link.Key == current) {
            bar += " class=\"current\"";
        }
        // The Label is converted first because a string literal cannot be joined to a string_view
        // with +.
        bar += ">" + std::string(link.Label) + "</a>";
    }
    bar += "</nav></div>\n";
    return bar;
}

// Appended after every page's own markup, inside the body that is handed to PageFrame.
constexpr std::string_view FOOTER =
    R"HTML(<div class="footer">kelvoVarnhold 演示运营站 · 本站内容仅用于演示，不收集任何信息，不收取任何费用</div>)HTML";

// Used only by the front page. The hero box is positioned relative, so its moon, two ridges,
// heading, tagline and button are placed absolutely within its 320 px height. The far ridge reuses
// the ridge rule with its own bottom, height and left.
constexpr std::string_view FRONT_STYLES = R"CSS(
.hero {
  position: relative; height: 320px; overflow: hidden; border-bottom: 1px solid #3b4a6b;
  background: linear-gradient(180deg, #0b1630 0%, #243d6b 60%, #c98a4a 100%);
}
.hero .moon { position: absolute; right: 16%; top: 48px; width: 96px; height: 96px; border-radius: 50%;
  background: radial-gradient(circle at 35% 35%, #fff6d8, #f3cf7a 60%, #c8902f); box-shadow: 0 0 60px #f3cf7a; }
.hero .ridge { position: absolute; left: -5%; right: -5%; bottom: -40px; height: 160px; border-radius: 50% 50% 0 0; background: #0c1424; }
.hero .ridge.far { bottom: 10px; height: 150px; left: 20%; background: #172744; }
.hero h1 { position: absolute; left: 12%; top: 70px; margin: 0; font-size: 52px; color: #fff1cc; letter-spacing: 4px; text-shadow: 0 4px 18px rgba(0,0,0,0.6); }
.hero p { position: absolute; left: 12%; top: 150px; margin: 0; font-size: 18px; color: #dbe4f7; }
.hero .button { position: absolute; left: 12%; top: 200px; font-size: 16px; }
.news li { margin: 4px 0; } .news time { color: #8fa0bf; margin-right: 12px; }
.cols { display: grid; grid-template-columns: 2fr 1fr; gap: 18px; }
)CSS";

// A three-column grid, so the pay page's six amount tiles fall into two rows of three.
constexpr std::string_view PAY_STYLES = R"CSS(
.amounts { display: grid; grid-template-columns: repeat(3, 1fr); gap: 14px; }
.amount { border: 1px solid #3d5079; border-radius: 6px; padding: 16px; text-align: center; background: #0f1a31; }
.amount b { display: block; font-size: 24px; color: #f3cf7a; }
.note { margin-top: 16px; padding: 10px 14px; border-left: 3px solid #c99a3c; background: rgba(243, 207, 122, 0.08); }
)CSS";

constexpr std::string_view FORUM_STYLES = R"CSS(
table.boards { width: 100%; border-collapse: collapse; }
.boards td, .boards th { padding: 10px 12px; border-bottom: 1px solid #2a3a5c; text-align: left; }
.boards th { color: #8fa0bf; font-weight: 400; font-size: 12px; }
.boards td.count { color: #8fa0bf; width: 90px; }
)CSS";

} // namespace

std::string GameFrontPage() {
    std::string body = TopBar("home");
    body +=
        R"HTML(<div class="hero"><div class="moon"></div><div class="ridge far"></div><div class="ridge"></div>
<h1>kelvoVarnhold</h1><p>星潮涌起之夜，提灯守望霜原</p>
<a class="button" href=")HTML";
    // The login button leads to /client on the game port, the same path that
    // CSoakControl::AddRoutes registers for soak runs.
    body += Address(GAME_PORT, "/client");
    body += R"HTML(">立即登录</a></div>
<div class="page cols">
<div class="panel news"><h2>新闻公告</h2><ul>
<li><time>12-12</time>十二区「霜原」开服公告</li>
<li><time>12-10</time>周末双倍星辉活动说明</li>
<li><time>12-08</time>客户端更新：登录界面与托盘菜单优化</li>
<li><time>12-01</time>冬季版本「潮汐之庭」前瞻</li></ul></div>
<div class="panel"><h2>新手指引</h2><p class="muted">下载客户端后登录账号，选择服务器即可进入游戏。遇到问题请联系客服中心。</p></div>
</div>)HTML";
    body += FOOTER;
    // The second PageFrame argument is empty on these pages; SoakPage passes "soak" in that place,
    // together with a body.soak style rule.
    return PageFrame("kelvoVarnhold 官方网站", "", FRONT_STYLES, body);
}

std::string ServicePage() {
    std::string body = TopBar("service");
    body += R"HTML(<div class="page">
<div class="panel"><h2>客服中心</h2><p>在线时间：每日 9:00 – 23:00。演示站点没有真实客服，以下问答供参考。</p></div>
<div class="panel"><h2>常见问题</h2>
<p><b>登录页显示“网络异常”怎么办？</b><br><span class="muted">点击提示文字即可重新检测网络并加载登录页。</span></p>
<p><b>如何切换窗口与全屏？</b><br><span class="muted">游戏窗口标题栏上的全屏按钮或双击标题栏均可切换。</span></p>
<p><b>客户端如何更新？</b><br><span class="muted">启动器每次运行会检查一次新版本，发现新版本后会提示并自动安装。</span></p>
</div></div>)HTML";
    body += FOOTER;
    // No page-specific CSS is passed here; the markup uses classes such as panel and muted that
    // none of these style strings define.
    return PageFrame("客服中心 - kelvoVarnhold", "", "", body);
}

std::string PayPage() {
    std::string body = TopBar("pay");
    body += R"HTML(<div class="page"><div class="panel"><h2>充值中心 · kelvoVarnhold</h2>
<div class="amounts">
<div class="amount"><b>60 星钻</b>¥ 6</div><div class="amount"><b>300 星钻</b>¥ 30</div>
<div class="amount"><b>980 星钻</b>¥ 98</div><div class="amount"><b>1980 星钻</b>¥ 198</div>
<div class="amount"><b>3280 星钻</b>¥ 328</div><div class="amount"><b>6480 星钻</b>¥ 648</div>
</div>
<div class="note">这是演示站点：这里不能付款，也不会收取任何费用。</div>
</div></div>)HTML";
    body += FOOTER;
    return PageFrame("充值中心 - kelvoVarnhold", "", PAY_STYLES, body);
}

std::string ForumPage() {
    std::string body = TopBar("forum");
    body += R"HTML(<div class="page"><div class="panel"><h2>玩家论坛</h2>
<table class="boards"><tr><th>版块</th><th>主题</th></tr>
<tr><td><a href="#">官方公告</a><br><span class="muted">版本更新、活动与维护通知</span></td><td class="count">128</td></tr>
<tr><td><a href="#">新手驿站</a><br><span class="muted">入门问答，老玩家带路</span></td><td class="count">2 046</td></tr>
<tr><td><a href="#">星潮战报</a><br><span class="muted">高分截图与攻略心得</span></td><td class="count">5 310</td></tr>
<tr><td><a href="#">霜原茶馆</a><br><span class="muted">闲聊灌水，以文会友</span></td><td class="count">9 877</td></tr>
</table></div></div>)HTML";
    body += FOOTER;
    return PageFrame("玩家论坛 - kelvoVarnhold", "", FORUM_STYLES, body);
}

} // namespace demo
