#pragma once
// Moving the settings between "config.ini" and a TConfigInfo record.
//
// The main window calls, with path = ConfigFilePath():
//   LoadConfig(ConfigInfo, path, item)  at creation and after a finished wizard, then selects
//                                       rg_type's item `item` (-1: none) and shows SaveDir in edt_dir;
//   SaveConfig(ConfigInfo, path, item)  when closing, item being rg_type's selected item.
// The proxy password is kept in the secret store (see SecretStore.h) when one answers; otherwise it
// stays in the file as a plain "Password" key, and the file is then readable by its owner only.
#include <string>

#include "app/FontText.h"
#include "app/StrConvert.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"

// AppDir() + "config.ini".
std::string ConfigFilePath();

// Reads every key with its default; integers are taken as stored, without range checks.
// The three font records are created when missing and otherwise updated in place (jobs share them).
// `defaultTypeItem` takes the stored Default_Type when it is below 4 (negative values give -1, no
// format selected); a value of 4 or more leaves it as it was.
// Throws EConvertError when a font's colour does not convert: the keys after it keep their values.
void LoadConfig(TConfigInfo& info, const std::string& iniPath, int& defaultTypeItem);

// Writes sections Job, Config, Lrc, Proxy (created in that order in a new file). LastTime is written
// (as now) only when more whole days than UpdateTime have passed since info.LastTime. Proxy keys are
// written only when their flags are set. Throws IniWriteError ("Unable to write to <path>").
void SaveConfig(const TConfigInfo& info, const std::string& iniPath, int defaultTypeItem);

// The settings' default texts, shared with the wizard.
namespace ConfigDefaults {
inline constexpr const char* LrcFont1 = "宋体,12,,0,clWindowText,GB2312_CHARSET";
inline constexpr const char* LrcFont2 = "宋体,30,,0,clBlue,GB2312_CHARSET";
inline constexpr const char* LrcFont3 = "宋体,12,,0,clWindowText,GB2312_CHARSET";
inline constexpr const char* MinMp3 = "3.0";
inline constexpr const char* MinWma = "1.0";
inline constexpr const char* MinRm = "1.0";
inline constexpr const char* MinFlash = "0.2";
inline constexpr const char* Port = "8080";
}  // namespace ConfigDefaults

// The proxy password for a settings file: a plain "Password" key of the file, else the secret store's.
// SaveProxyPassword hands it to the secret store and drops the plain key from `ini` when the store
// took it; otherwise it writes the plain key. A plain key is never dropped unless the store holds it.
std::string LoadProxyPassword(const IniDocument& ini, const std::string& iniPath);
void SaveProxyPassword(IniDocument& ini, const std::string& iniPath, const std::string& password);

// Saves a settings document; a document holding a plain password is written readable by its owner
// only (0600). Throws IniWriteError.
void SaveConfigFile(const IniDocument& ini, const std::string& iniPath);
