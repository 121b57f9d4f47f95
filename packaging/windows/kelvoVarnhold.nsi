; The launcher's Windows installer and uninstaller.
;
; Installs the launcher for every user of the machine into Program Files,
; with a Start-menu entry, a desktop shortcut and an entry in Apps & features.
; The player's own data (settings, counters, downloads) lives in the roaming
; application-data folder and is left alone unless the player asks.
;
; Switches:
;   /S          no window at all; nothing is started afterwards
;   /PXUPGRADE  the silent upgrade the launcher runs on itself: afterwards the
;               launcher is started again for the player
;   /D=<dir>    installation folder (NSIS's own, last on the line)
; Uninstaller: /S as above; /REMOVEDATA also removes the player's data folder.
;
; Built by the Windows build (cmake/WindowsInstaller.cmake), which defines
; KELVO_LAUNCHER_EXE, KELVO_ICON, KELVO_VERSION_DOTTED, KELVO_OUTFILE and,
; when a signing certificate is configured, KELVO_SIGN_COMMAND.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be replaced fails the installation instead of being
; skipped silently.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "kelvoVarnhold"
!define LAUNCHER "kelvoVarnhold.exe"
!define UNINSTALLER "uninst.exe"
; Every launcher window has this class; the login window closes on
; UM_CLOSE_FORM, the others pass it by.
!define WINDOW_CLASS "Mydexil"
!define UM_CLOSE_FORM 1225
; How long a running launcher gets to end after being asked. A launcher
; stops its download workers on the way out, which can take a while on a
; slow network.
!define CLOSE_LIMIT_MS 30000
; How long a launcher started in a service mode gets to put up its window.
!define HANDOVER_LIMIT_MS 30000
!define ICON_ID 151
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "kelvoVarnhold"
!define BROWSER_EMULATION_KEY "Software\Microsoft\Internet Explorer\Main\FeatureControl\FEATURE_BROWSER_EMULATION"
; Below the player's roaming application-data folder.
!define DATA_PARENT "kelvo游戏"
!define DATA_FOLDER "${DATA_PARENT}\kelvo_vhld"

!ifdef KELVO_SIGN_COMMAND
  !finalize `${KELVO_SIGN_COMMAND} "%1"`
  !uninstfinalize `${KELVO_SIGN_COMMAND} "%1"`
!endif

Name "${PRODUCT}"
OutFile "${KELVO_OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the player installed it.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${KELVO_VERSION_DOTTED}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${KELVO_VERSION_DOTTED}"
VIFileVersion "${KELVO_VERSION_DOTTED}"

Var Upgrade
Var RemoveData

!define MUI_ICON "${KELVO_ICON}"
!define MUI_UNICON "${KELVO_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "立即启动 ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartLauncherForPlayer
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${KELVO_VERSION_DOTTED}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${KELVO_VERSION_DOTTED}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "The kelvoVarnhold developers"

; --- Running launchers -------------------------------------------------------

; Asks every running launcher to close and waits for their processes to end,
; so that none holds the program file any more. $R9 = 1 when none is left,
; 0 when one still runs after CLOSE_LIMIT_MS.
!macro CLOSE_LAUNCHERS_FUNCTION prefix
Function ${prefix}CloseRunningLaunchers
  StrCpy $R0 0
  StrCpy $R9 0
  ${Do}
    System::Call 'user32::FindWindowW(w "${WINDOW_CLASS}", p 0) p .R1'
    ${If} $R1 P= 0
      StrCpy $R9 1
      ${Break}
    ${EndIf}
    ${If} $R0 >= ${CLOSE_LIMIT_MS}
      ${Break}
    ${EndIf}
    ; Asked again each round: a launcher that was still building its windows
    ; may have missed the first request.
    StrCpy $R2 0
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p R2, w "${WINDOW_CLASS}", p 0) p .R2'
      ${If} $R2 P= 0
        ${Break}
      ${EndIf}
      System::Call 'user32::PostMessageW(p R2, i ${UM_CLOSE_FORM}, p 0, p 0)'
    ${Loop}
    ; Waiting on the process itself: its last window goes before its files
    ; are released.
    StrCpy $R3 0
    System::Call 'user32::GetWindowThreadProcessId(p R1, *i .R3)'
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R3) p .R4'
    ${If} $R4 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p R4, i 500)'
      System::Call 'kernel32::CloseHandle(p R4)'
    ${Else}
      Sleep 500
    ${EndIf}
    IntOp $R0 $R0 + 500
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_LAUNCHERS_FUNCTION ""
!insertmacro CLOSE_LAUNCHERS_FUNCTION "un."

; Starts the launcher at $R7 with the service switch $R8, waits until its
; hidden window is there (it has then read and written the player's settings
; file) and closes it again. A launcher that does not come up is given up
; on: the installation itself has succeeded either way.
!macro HAND_OVER_FUNCTION prefix
Function ${prefix}HandOverToLauncher
  ClearErrors
  Exec '"$R7" $R8'
  ${If} ${Errors}
    DetailPrint "无法启动 $R7 $R8"
    Return
  ${EndIf}
  StrCpy $R5 0
  ${Do}
    System::Call 'user32::FindWindowW(w "${WINDOW_CLASS}", p 0) p .R1'
    ${If} $R1 P<> 0
      Call ${prefix}CloseRunningLaunchers
      Return
    ${EndIf}
    ${If} $R5 >= ${HANDOVER_LIMIT_MS}
      DetailPrint "$R7 $R8 没有响应"
      Return
    ${EndIf}
    Sleep 100
    IntOp $R5 $R5 + 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro HAND_OVER_FUNCTION ""
!insertmacro HAND_OVER_FUNCTION "un."

; The player's launcher runs with the player's own rights even though this
; installer runs elevated: the desktop's shell starts it.
Function StartLauncherForPlayer
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${LAUNCHER}"'
FunctionEnd

; --- Installer ---------------------------------------------------------------

Function .onInit
  SetShellVarContext all
  StrCpy $Upgrade 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PXUPGRADE" $1
  ${IfNot} ${Errors}
    StrCpy $Upgrade 1
  ${EndIf}
FunctionEnd

Section "Install"
  close_launchers:
  Call CloseRunningLaunchers
  ${If} $R9 = 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} 仍在运行，无法更新程序文件。$\r$\n请先退出游戏，然后点击“重试”。" \
      /SD IDCANCEL IDRETRY close_launchers
    Abort "${PRODUCT} 仍在运行。"
  ${EndIf}

  ; The new program goes in under another name first and replaces the old
  ; one in a single step, so a failure leaves the old one whole.
  SetOutPath "$INSTDIR"
  File "/oname=${LAUNCHER}.new" "${KELVO_LAUNCHER_EXE}"
  ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${LAUNCHER}.new", w "$INSTDIR\${LAUNCHER}", i 9) i .r0'
  ${If} $0 = 0
    Delete "$INSTDIR\${LAUNCHER}.new"
    Abort "无法替换 $INSTDIR\${LAUNCHER}。"
  ${EndIf}
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${LAUNCHER}" "" \
    "$INSTDIR\${LAUNCHER}" 0
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${LAUNCHER}" "" \
    "$INSTDIR\${LAUNCHER}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${KELVO_VERSION_DOTTED}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER},-${ICON_ID}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The kelvoVarnhold developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The installation time goes into the player's settings through the
  ; launcher itself, without counting a start: the first real start is then
  ; the player's first.
  StrCpy $R7 "$INSTDIR\${LAUNCHER}"
  StrCpy $R8 "/setupsucc"
  Call HandOverToLauncher

  ${If} $Upgrade = 1
    Call StartLauncherForPlayer
  ${EndIf}
SectionEnd

; A failed upgrade has already closed the player's launcher: the old one,
; still whole, comes back.
Function .onInstFailed
  ${If} $Upgrade = 1
  ${AndIf} ${FileExists} "$INSTDIR\${LAUNCHER}"
    System::Call 'user32::FindWindowW(w "${WINDOW_CLASS}", p 0) p .R1'
    ${If} $R1 P= 0
      Call StartLauncherForPlayer
    ${EndIf}
  ${EndIf}
FunctionEnd

; --- Uninstaller -------------------------------------------------------------

Function un.onInit
  SetShellVarContext all
  InitPluginsDir
  StrCpy $RemoveData 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  close_launchers:
  Call un.CloseRunningLaunchers
  ${If} $R9 = 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} 仍在运行，无法卸载。$\r$\n请先退出游戏，然后点击“重试”。" \
      /SD IDCANCEL IDRETRY close_launchers
    Abort "${PRODUCT} 仍在运行。"
  ${EndIf}

  ${IfNot} ${Silent}
  ${AndIf} $RemoveData = 0
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "是否同时删除您的个人设置和游戏记录？" IDNO keep_data
    StrCpy $RemoveData 1
    keep_data:
  ${EndIf}

  ; A copy outside the program folder tells the launcher's own code about
  ; the uninstall once the program is gone.
  ClearErrors
  CopyFiles /SILENT "$INSTDIR\${LAUNCHER}" "$PLUGINSDIR\${LAUNCHER}"
  ${If} ${Errors}
    Delete "$PLUGINSDIR\${LAUNCHER}"
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$INSTDIR\${LAUNCHER}"
  Delete "$INSTDIR\${LAUNCHER}.new"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Per-user values the launcher wrote for the player running this.
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegValue HKCU "${BROWSER_EMULATION_KEY}" "${LAUNCHER}"

  ${If} ${FileExists} "$PLUGINSDIR\${LAUNCHER}"
    StrCpy $R7 "$PLUGINSDIR\${LAUNCHER}"
    StrCpy $R8 "/uninstallsucc"
    Call un.HandOverToLauncher
  ${EndIf}

  ${If} $RemoveData = 1
    SetShellVarContext current
    RMDir /r "$APPDATA\${DATA_FOLDER}"
    RMDir "$APPDATA\${DATA_PARENT}"
    SetShellVarContext all
  ${EndIf}
SectionEnd
