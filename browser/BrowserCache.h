// The embedded browser's website data: where it lives, and emptying its
// cache from the game window's menu.
#pragma once

// Cookies, local storage and the cache go below the launcher's data folder
// ("browser/"), so a player stays logged in across runs. Called before the
// first browser view or cache operation; later calls change nothing.
void UseLauncherWebsiteData();

// Empties the browser's cache and returns when it is done. Cookies and local
// storage stay, so the player is not logged out. False when the engine
// could not clear it.
bool PurgeBrowserCache();
