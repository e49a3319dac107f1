; The installer of Albumino for Windows, made by scripts/windows/build.sh (stage package):
;
;   makensis -DVERSION=8.7.0.0 -DFOLDER=<program folder> -DICON=<albumino.ico>
;            -DFILES=<files.nsh> -DOUTFILE=<setup.exe> albumino.nsi
;
; Albumino keeps its collection (Data\), pictures (Billeder\), backups (Sikkerhedskopier\) and
; settings (Albumino.ini) beside itself, so it is installed for the user alone into a folder
; the user may write to, without administrator rights. The uninstaller removes the files the
; installer put there, one by one from the list in FILES, and the folders that are empty then:
; the collection, the pictures, the backups and the settings always stay.
; A 64-bit installer for the 64-bit program: it starts where the program can run, and under
; Wine without its 32-bit half.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!ifndef VERSION | FOLDER | ICON | FILES | OUTFILE
    !error "VERSION, FOLDER, ICON, FILES and OUTFILE must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Albumino"

Name "Albumino ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Albumino"
; A later installation goes where the first one went, where the collection is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Albumino ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\albumino.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's own languages; Windows' display language chooses, Danish when it is none.
!insertmacro MUI_LANGUAGE "Danish"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Norwegian"
!insertmacro MUI_LANGUAGE "Swedish"
!insertmacro MUI_LANGUAGE "German"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Albumino"
VIAddVersionKey /LANG=0 "FileDescription" "Albumino ${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Section "Albumino"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ; The program, its DLLs, plugins, help pages and language files, replacing an earlier
    ; version's.
    File /r /x Billeder "${FOLDER}\*.*"
    ; The placeholder picture only where there is none: the pictures folder is the collector's.
    SetOutPath "$INSTDIR\Billeder"
    SetOverwrite off
    File "${FOLDER}\Billeder\Ingen.jpg"
    SetOverwrite on
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\Afinstaller.exe"
    CreateShortCut "$SMPROGRAMS\Albumino.lnk" "$INSTDIR\albumino.exe" "" \
        "$INSTDIR\albumino.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Albumino"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\albumino.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Afinstaller.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Afinstaller.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Albumino.lnk"
    ; The installed files by name, then their folders if nothing else is left in them. Data\,
    ; Billeder\, Sikkerhedskopier\ and Albumino.ini are not in the list.
    !include "${FILES}"
    Delete "$INSTDIR\Afinstaller.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
