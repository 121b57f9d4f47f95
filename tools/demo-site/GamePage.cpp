/*
 * Builds the game page that the login form submits to. The page has a top bar with a return link
 * and the chosen server and account, a canvas game in inline JavaScript, and a side panel.
 * GamePage maps the server id to a display name through a fixed table, escapes the account taken
 * from the request, and wraps everything in the shared page frame with the game styles. The page
 * script reports to the game site's beacon routes once drawn, and again after each real change of
 * window size.
 */
#include "DemoPages.h"

#include <array>
#include <utility>

namespace demo {

namespace {

// The ids match the option values of the login page's server list. A lookup is a linear scan over
// these twelve entries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> SERVERS{{
    {"s1", "一区 · 晨星"},
    {"s2", "二区 · 赤岭"},
    {"s3", "三区 · 青川"},
    {"s4", "四区 · 白塔"},
    {"s5", "五区 · 落雁"},
    {"s6", "六区 · 风语"},
    {"s7", "七区 · 雷渊"},
    {"s8", "八区 · 月泉"},
    {"s9", "九区 · 沧澜"},
    {"s10", "十区 · 云栖"},
    {"s11", "十一区 · 焰海"},
    {"s12", "十二区 · 霜原"},
}};

std::string ServerName(std::string_view server) {
    for (const auto& [id, name] : SERVERS) {
        if (id == server) {
            // Returns the first entry whose id equals server exactly, so "S12" or " s12" does not
            // match.
            return std::string(name);
        }
    }
    // Any id not in the table, the empty one included, gets this fixed fallback name.
    return "未知服务器";
}

// The return link sits at a fixed place in the top bar, where the demo
// driver clicks it (scripts/lib/journey.sh).
constexpr std::string_view GAME_STYLES = R"CSS(
body.game { min-height: 100vh; overflow: hidden; background: radial-gradient(ellipse at 50% 30%, #1d3157, #070c17 75%); }
.game .bar {
  position: relative; height: 48px; padding: 0 20px; display: flex; align-items: center; gap: 24px;
  background: linear-gradient(#18284a, #0f1a31); border-bottom: 1px solid #3b4a6b;
}
#return-login {
  position: absolute; left: 250px; top: 10px; width: 104px; height: 28px; line-height: 26px;
  text-align: center; border: 1px solid #c99a3c; border-radius: 4px; color: #f3cf7a; font-size: 13px;
}
#return-login:hover { background: rgba(243, 207, 122, 0.15); text-decoration: none; }
.game .who { margin-left: 360px; color: #c9d4ea; font-size: 13px; }
.game .who b { color: #f3cf7a; font-weight: 400; }
.game main { display: flex; justify-content: center; gap: 24px; padding: 28px 20px; }
#game-canvas { border: 1px solid #3b4a6b; border-radius: 6px; background: #081020; cursor: crosshair; box-shadow: 0 0 40px rgba(90, 140, 255, 0.15); }
.game aside { width: 260px; }
.game aside .panel { font-size: 13px; }
.game kbd { padding: 0 5px; border: 1px solid #4a5b80; border-radius: 3px; background: #111b30; }
)CSS";

// A small game of our own: a lantern catches falling stars and dodges shards.
constexpr std::string_view GAME_SCRIPT = R"JS(
(() => {
  const canvas = document.getElementById('game-canvas');
  const g = canvas.getContext('2d');
  const W = canvas.width, H = canvas.height;
  const best = document.getElementById('best-score');
  const state = { running: false, over: false, score: 0, lives: 3, x: W / 2, things: [], t: 0, next: 0, best: 0 };
  // The same sky on every visit: a small fixed-seed generator, not Math.random.
  let seed = 7;
  const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const sky = Array.from({ length: 90 }, () => ({ x: next() * W, y: next() * (H - 100), r: next() + 0.5 }));

  function start() {
    Object.assign(state, { running: true, over: false, score: 0, lives: 3, things: [], t: 0, next: 0 });
    requestAnimationFrame(frame);
  }
  canvas.addEventListener('mousemove', e => { state.x = e.offsetX * W / canvas.clientWidth; });
  canvas.addEventListener('click', () => { if (!state.running) start(); });
  addEventListener('keydown', e => {
    if (e.key === ' ' && !state.running) start();
    if (e.key === 'ArrowLeft') state.x -= 40;
    if (e.key === 'ArrowRight') state.x += 40;
  });

  function drawSky() {
    g.fillStyle = '#081020'; g.fillRect(0, 0, W, H);
    for (const s of sky) { g.fillStyle = 'rgba(200,215,255,0.55)'; g.fillRect(s.x, s.y, s.r * 2, s.r * 2); }
    const hills = g.createLinearGradient(0, H - 90, 0, H);
    hills.addColorStop(0, '#1a2c4f'); hills.addColorStop(1, '#0b1427');
    g.fillStyle = hills; g.beginPath(); g.moveTo(0, H);
    for (let x = 0; x <= W; x += 40) g.lineTo(x, H - 60 - 25 * Math.sin(x / 130));
    g.lineTo(W, H); g.fill();
  }
  function star(x, y, r, colour) {
    g.fillStyle = colour; g.beginPath();
    for (let i = 0; i < 10; i++) {
      const a = Math.PI / 5 * i - Math.PI / 2, rr = i % 2 ? r * 0.45 : r;
      g.lineTo(x + rr * Math.cos(a), y + rr * Math.sin(a));
    }
    g.fill();
  }
  function shard(x, y, r) {
    g.fillStyle = '#e0524a'; g.beginPath();
    g.moveTo(x, y - r); g.lineTo(x + r * 0.6, y); g.lineTo(x, y + r); g.lineTo(x - r * 0.6, y); g.fill();
  }
  function lantern() {
    const y = H - 70;
    const glow = g.createRadialGradient(state.x, y, 4, state.x, y, 46);
    glow.addColorStop(0, 'rgba(255,220,140,0.9)'); glow.addColorStop(1, 'rgba(255,220,140,0)');
    g.fillStyle = glow; g.beginPath(); g.arc(state.x, y, 46, 0, Math.PI * 2); g.fill();
    g.fillStyle = '#f3cf7a'; g.fillRect(state.x - 14, y - 12, 28, 24);
    g.fillStyle = '#8a5a1c'; g.fillRect(state.x - 16, y - 16, 32, 5); g.fillRect(state.x - 16, y + 11, 32, 5);
  }
  function text(t, size, y, colour) {
    g.fillStyle = colour; g.font = size + 'px "Noto Sans CJK SC", "WenQuanYi Zen Hei", sans-serif';
    g.textAlign = 'center'; g.fillText(t, W / 2, y);
  }
  function step() {
    state.t++;
    if (state.t >= state.next) {
      const bad = Math.random() < 0.3 + Math.min(state.score / 2000, 0.3);
      state.things.push({ x: 30 + Math.random() * (W - 60), y: -20, v: 2 + Math.random() * 2 + state.score / 300, bad });
      state.next = state.t + Math.max(14, 40 - state.score / 40);
    }
    for (const o of state.things) o.y += o.v;
    state.things = state.things.filter(o => {
      if (Math.abs(o.y - (H - 70)) < 22 && Math.abs(o.x - state.x) < 30) {
        if (o.bad) state.lives--; else state.score += 10;
        return false;
      }
      return o.y < H + 20;
    });
    if (state.lives <= 0) {
      state.running = false; state.over = true;
      state.best = Math.max(state.best, state.score); best.textContent = state.best;
    }
  }
  function frame() {
    state.x = Math.max(20, Math.min(W - 20, state.x));
    if (state.running) step();
    drawSky();
    for (const o of state.things) o.bad ? shard(o.x, o.y, 14) : star(o.x, o.y, 13, '#ffd66b');
    lantern();
    g.textAlign = 'left'; g.fillStyle = '#e9dfc7'; g.font = '18px sans-serif';
    g.fillText('星辉 ' + state.score, 20, 32); g.fillText('灯火 ' + '●'.repeat(Math.max(0, state.lives)), 20, 58);
    if (!state.running) {
      text(state.over ? '灯火熄灭了' : '星潮守望', 46, H / 2 - 40, '#f3cf7a');
      text(state.over ? '得分 ' + state.score + ' · 点击再来一局' : '移动鼠标接住金色星辰，避开红色碎晶 · 点击开始', 20, H / 2 + 10, '#c9d4ea');
    }
    if (state.running) requestAnimationFrame(frame);
  }
  // Drawn once while waiting, so an idle game window is a still picture.
  frame();
  addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>
    fetch('/__demo/shown?page=game').catch(() => {}))));
  // Each new size of the window's page, once drawn at it: a driver that
  // switches the window's mode waits for this before it looks.
  let reported = innerWidth + 'x' + innerHeight;
  addEventListener('resize', () => requestAnimationFrame(() => requestAnimationFrame(() => {
    const size = innerWidth + 'x' + innerHeight;
    if (size === reported) return;
    reported = size;
    fetch('/__demo/resized?page=game&size=' + size).catch(() => {});
  })));
})();
)JS";

} // namespace

std::string GamePage(std::string_view server, std::string_view account) {
    const std::string serverName = ServerName(server);
    // An empty account shows a fixed placeholder. Any other text is escaped here, once, before it
    // goes into the bar.
    const std::string who = account.empty() ? "游客" : HtmlEscape(account);
    // The return link points at /?wd_returnlogin=1 on the game site, whose / route serves the
    // front page whatever the parameters. Its on-screen place comes from #return-login in
    // GAME_STYLES.
    std::string body = R"HTML(<div class="bar"><span class="brand">kelvoVarnhold</span>
<a id="return-login" href="/?wd_returnlogin=1">返回登录</a>
<span class="who">服务器 <b id="server-name">)HTML";
    // The name comes from the table or the fallback, never from the request, but it is still
    // escaped like any text put into a page.
    body += HtmlEscape(serverName);
    body += R"HTML(</b> · 角色 <b id="account-name">)HTML";
    body += who;
    // The canvas is 960 by 540. The script reads its size from these attributes and scales mouse
    // positions by canvas.width over clientWidth, so a resized canvas still tracks the pointer.
    body += R"HTML(</b></span></div>
<main>
  <canvas id="game-canvas" width="960" height="540"></canvas>
  <aside>
    <div class="panel"><h2>星潮守望</h2>
      <p>移动鼠标（或 <kbd>←</kbd> <kbd>→</kbd>）让灯笼接住金色星辰，每颗 10 点星辉；碰到红色碎晶会熄灭一盏灯火。</p>
      <p>三盏灯火熄灭后本局结束。星辉越多，星潮越急。</p>
      <p>本局最高：<b id="best-score">0</b></p></div>
    <div class="panel"><h2>今日活动</h2><p class="muted">霜原新服开启，前七日登录即可领取「初雪灯笼」外观。</p></div>
  </aside>
</main>
<script>)HTML";
    // The script spawns a star or shard every max(14, 40 - score/40) frames. The shard chance is
    // 0.3 + min(score/2000, 0.3), and the speed is 2 to 4 plus score/300. At score 400 that gives
    // one object every 30 frames, a 0.5 shard chance and a speed of 3.3 to 5.3. An object within
    // 22 px vertically and 30 px horizontally of the lantern is caught: a star adds 10 points, and
    // a shard costs one of three lives.
    body += GAME_SCRIPT;
    // The script draws one still frame at once and animates only while a round runs. The star
    // field uses a fixed-seed generator (seed 7, times 16807 modulo 2147483647), so it is the same
    // on every visit. After load, the script waits two animation frames before fetching
    // /__demo/shown. On resize, it reports /__demo/resized only when the size differs from the
    // last one reported.
    body += "</script>";
    // The title joins the brand with the unescaped server name; PageFrame escapes it.
    return PageFrame("kelvoVarnhold · " + serverName, "game", GAME_STYLES, body);
}

} // namespace demo
