/*
 * Builds the launcher's login page, and the page served in its place while the login switch is on.
 * The login page is a fixed-layout form that submits by GET to the game site's /game route. Beside
 * it sit links to the main and forum sites, and a box echoing the raw query the page was requested
 * with. A small script reports to the game site once the page is drawn.
 */
#include "DemoPages.h"

namespace demo {

namespace {

// The launcher shows this page in a 531x387 view without scroll bars, so
// every element has a fixed place; the demo driver clicks at these places
// (scripts/lib/journey.sh).
constexpr std::string_view LOGIN_STYLES = R"CSS(
body.login {
  width: 531px; height: 387px; overflow: hidden; position: relative; font-size: 13px;
  background:
    radial-gradient(circle at 88% 8%, rgba(243, 207, 122, 0.18), transparent 40%),
    linear-gradient(165deg, #1a2b4b 0%, #0d1629 70%);
}
.login header {
  position: absolute; left: 0; top: 0; width: 531px; height: 46px; padding: 0 18px;
  display: flex; align-items: center; border-bottom: 1px solid rgba(243, 207, 122, 0.35);
}
.login label { position: absolute; left: 18px; color: #9fb1cf; font-size: 12px; }
.login input, .login select {
  position: absolute; left: 18px; width: 250px; height: 32px; padding: 0 10px;
  border: 1px solid #3d5079; border-radius: 4px; background: #0a1222; color: #f2ead6;
  font: inherit; font-size: 14px; outline: none;
}
.login select {
  appearance: none; -webkit-appearance: none; cursor: pointer;
  background: #0a1222 linear-gradient(135deg, transparent 50%, #f0c56a 50%) no-repeat right 14px center / 7px 7px;
}
.login input:focus, .login select:focus { border-color: #f0c56a; box-shadow: 0 0 0 2px rgba(240, 197, 106, 0.25); }
#login-button {
  position: absolute; left: 18px; top: 248px; width: 250px; height: 40px;
  border: 1px solid #c99a3c; border-radius: 4px; font: inherit; font-size: 16px; font-weight: 700;
  letter-spacing: 6px; color: #2a1a05; background: linear-gradient(#f6d27e, #c8902f); cursor: pointer;
}
#login-button:hover { filter: brightness(1.08); }
.side {
  position: absolute; left: 290px; top: 60px; width: 223px; height: 228px; padding: 10px 14px;
  border: 1px solid #34456a; border-radius: 6px; background: rgba(10, 18, 34, 0.6);
}
.side h3 { margin: 0 0 6px; font-size: 13px; color: #f3cf7a; }
.side ul { margin: 0 0 8px; padding-left: 16px; color: #c9d4ea; font-size: 12px; line-height: 1.7; }
.side a { display: block; font-size: 12px; line-height: 1.9; }
.received {
  position: absolute; left: 18px; top: 302px; width: 495px; height: 72px; padding: 6px 10px;
  border: 1px dashed #3d5079; border-radius: 4px; overflow: hidden; font-size: 11px;
}
.received span { color: #9fb1cf; }
#received-query { display: block; font-family: "DejaVu Sans Mono", monospace; color: #d7e2f5; word-break: break-all; line-height: 1.45; }
)CSS";

} // namespace

std::string LoginPage(std::string_view query) {
    // The query is shown as received, escaped so nothing in it becomes markup. An empty query
    // shows a fixed no-parameters text instead.
    const std::string shown = query.empty() ? "（无参数）" : HtmlEscape(query);
    // Submitting sends entergame=1, wd_server and account, for example
    // /game?entergame=1&wd_server=s12&account=abc. The password field has no name attribute, so
    // form submission leaves it out. The tabindex order runs account, password, server, button,
    // even though the server list comes first in the markup. The top offsets place each field
    // where the demo driver clicks.
    std::string body =
        R"HTML(<header><span class="brand">kelvoVarnhold<small>通行证登录 · 演示站任意账号均可进入</small></span></header>
<form id="login-form" action="/game" method="get" autocomplete="off">
  <input type="hidden" name="entergame" value="1">
  <label for="server" style="top:180px">服务器</label>
  <select id="server" name="wd_server" tabindex="3" style="top:202px">
    <option value="s1">一区 · 晨星</option><option value="s2">二区 · 赤岭</option>
    <option value="s3">三区 · 青川</option><option value="s4">四区 · 白塔</option>
    <option value="s5">五区 · 落雁</option><option value="s6">六区 · 风语</option>
    <option value="s7">七区 · 雷渊</option><option value="s8">八区 · 月泉</option>
    <option value="s9">九区 · 沧澜</option><option value="s10">十区 · 云栖</option>
    <option value="s11">十一区 · 焰海</option><option value="s12" selected>十二区 · 霜原（新服）</option>
  </select>
  <label for="account" style="top:60px">账号</label>
  <input id="account" name="account" tabindex="1" maxlength="24" required placeholder="请输入账号" style="top:82px">
  <label for="password" style="top:120px">密码</label>
  <input id="password" type="password" tabindex="2" maxlength="32" placeholder="请输入密码" style="top:142px">
  <button id="login-button" type="submit" tabindex="4">进入游戏</button>
</form>
<div class="side">
  <h3>服务器公告</h3>
  <ul>
    <li>十二区「霜原」今日开放</li>
    <li>周末双倍星辉活动进行中</li>
    <li>新版本「潮汐之庭」预告</li>
  </ul>
  <h3>更多</h3>
  <a id="popup-link" href="#" onclick="window.open(')HTML";
    // Absolute addresses, since the popup, new-window and download targets live on the main and
    // forum sites' own ports.
    body += Address(MAIN_PORT, "/service.html");
    // window.open shows the service page in a named 520 by 420 window, and return false keeps the
    // # link from navigating the login view.
    body += R"HTML(', 'notice', 'width=520,height=420'); return false;">活动详情（弹出窗口）</a>
  <a id="blank-link" href=")HTML";
    body += Address(FORUM_PORT, "/");
    body += R"HTML(" target="_blank">玩家论坛（新窗口）</a>
  <a id="exe-link" href=")HTML";
    // A plain link to the installer. The main site serves it as an attachment, so following it
    // starts a download.
    body += Address(MAIN_PORT, "/kelvo_vhld.exe");
    body += R"HTML(">下载完整客户端（.exe）</a>
</div>
<div class="received"><span>本页收到的参数：</span><code id="received-query">)HTML";
    body += shown;
    // After load, two animation frames pass so the page has been painted. Then the beacon fetch
    // appears in the request log; a failed fetch is ignored.
    body += R"HTML(</code></div>
<script>
// Tells the demo driver that the page has been drawn.
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>
  fetch('/__demo/shown?page=login').catch(() => {}))));
</script>)HTML";
    return PageFrame("kelvoVarnhold 登录", "login", LOGIN_STYLES, body);
}

std::string LoginFailedPage() {
    // This page has no body class and no extra styles, so only the base look applies. The /client
    // route sends it with status 503 while the switch is on.
    return PageFrame("服务暂不可用", "", "",
                     R"HTML(<div class="page"><div class="panel"><h2>登录服务暂不可用</h2>
<p class="muted">演示站点的登录页已被暂时关闭（/__demo/client-fail?on=0 可恢复）。</p></div></div>)HTML");
}

} // namespace demo
