/*
 * Answers the informational switches: FindInfoOption picks which one the arguments ask for, and
 * UsageText and VersionText give the text printed for Help and for Version.
 */
#include "app/InfoOptions.h"

#include "app/GlobalModule.h"

// Scans in argument order and returns at the first match, so "--version -h" yields Version.
// Matches are exact and case-sensitive: "--Help" or "-help" is no match, and an empty list gives
// None.
InfoOption FindInfoOption(const std::vector<std::wstring>& arguments) {
    for (const std::wstring& argument : arguments) {
        if (argument == L"--help" || argument == L"-h") {
            return InfoOption::Help;
        }
        if (argument == L"--version") {
            return InfoOption::Version;
        }
    }
    return InfoOption::None;
}

// Adjacent literals join into one string at compile time; it ends with a newline, so printing it
// needs nothing added.
std::string UsageText() {
    return "Usage: kelvoVarnhold [SWITCH]\n"
           "       kelvoVarnhold --help | --version\n"
           "\n"
           "Launcher for the online game kelvoVarnhold. Without a switch it shows the\n"
           "login screen; entering the game opens the game window.\n"
           "\n"
           "Switches (found anywhere on the command line, case-sensitive; the first\n"
           "that matches wins):\n"
           "  /setupsucc      show nothing and wait to be closed from outside;\n"
           "                  not counted as a start\n"
           "  /uninstallsucc  the same, counted as a start\n"
           "  /ShowDeskTop    toggle showing the desktop once, then end\n"
           "  /autorun        written into the start-at-login entry; a normal start\n"
           "\n"
           "Other programs close a running launcher with kelvo-post:\n"
           "  kelvo-post 1225  close the launcher\n"
           "  kelvo-post 1230  ask the player whether to quit\n"
           "\n"
           "Settings: $XDG_DATA_HOME/kelvo游戏/kelvo_vhld/Dexil.ini\n"
           "          (XDG_DATA_HOME defaults to ~/.local/share)\n"
           "Start at login: $XDG_CONFIG_HOME/autostart/kelvoVarnhold.desktop\n"
           "          (XDG_CONFIG_HOME defaults to ~/.config)\n"
           "\n"
           "Needs an X11 display; in a Wayland session it runs through XWayland.\n"
           "Exit status: 0 when it ends normally, 1 without a display.\n";
}

// With LAUNCHER_VERSION 1000 this yields "kelvoVarnhold 1000" followed by a newline.
std::string VersionText() {
    return "kelvoVarnhold " + std::to_string(LAUNCHER_VERSION) + "\n";
}
