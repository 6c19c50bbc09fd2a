#pragma once

#include <string>

namespace SYS {

// The program's folder in the user's application data ("Brisk" under
// $XDG_DATA_HOME, default ~/.local/share); created when missing. Always an
// absolute per-user path.
std::string GetApplicationDataPath();

// The XDG user directories (xdg-user-dirs) joined with "Brisk", else the
// application-data path joined with "Pictures", "Music" or "Documents".
std::string GetPicturesPath();
std::string GetMusicPath();
std::string GetDocumentsPath();
// "Brisk" under $TMPDIR, else under /tmp; created when missing.
std::string GetTempPath();
// The user's fonts folder ($XDG_DATA_HOME/fonts, created), else the system
// fonts folder; empty when neither is there.
std::string GetFontsPath();
// The folder the GUI's default outline font is searched in: the override
// when set (tests), else the folder of DejaVuSans.ttf, else GetFontsPath.
std::string GetSystemFontFolder();
// An empty folder removes the override.
void SetSystemFontFolderOverride(const std::string& folder);

// The user directory of the given desktop folder id (39 pictures, 13 music,
// 5 documents, 20 fonts), created when missing; empty when there is none.
std::string GetUserSpecialFolder(int folder);

// The folder `key` (e.g. "XDG_PICTURES_DIR") of a user-dirs.dirs text, with
// "$HOME" expanded; empty when absent, relative or set to the home folder.
std::string FindUserDirInConfig(const std::string& content, const std::string& key, const std::string& home);

} // namespace SYS
