/*
 * Moves the settings between an IniDocument and a TConfigInfo record. LoadConfig reads every key
 * once, taking each key's default when it is absent. SaveConfig writes the Job, Config, Lrc and
 * Proxy sections in that order, then saves the file through SaveConfigFile. The proxy password
 * goes through the secret store when the store accepts it, and only then is the plain key dropped.
 * The file's access mode at save time depends on whether a plain password is still in the
 * document.
 */
#include "app/ConfigStore.h"

#include <cmath>
#include <memory>

#include "app/SecretStore.h"

namespace {

// Updates the record the pointer already holds rather than replacing it, so every holder of the
// shared record sees the new font; TextToFont may throw.
void ReadFont(const IniDocument& ini, const char* key, const char* def, std::shared_ptr<TFontRecord>& font) {
    TextToFont(ini.ReadString("Lrc", key, def), *font);
}

// Gives `def` both when the key is absent and when its text does not convert to a date and time.
TDateTime ReadDateTime(const IniDocument& ini, std::string_view section, std::string_view key, TDateTime def) {
    std::string text;
    TDateTime value = 0;
    if (ini.Find(section, key, text) && TextToDateTime(text, value)) return value;
    return def;
}

}  // namespace

std::string ConfigFilePath() {
    return AppDir() + "config.ini";
}

// The file's plain key is checked first, so a file that still holds one is read from the file
// rather than from the secret store.
std::string LoadProxyPassword(const IniDocument& ini, const std::string& iniPath) {
    std::string password;
    if (ini.Find("Proxy", "Password", password)) return password;
    SecretStore::LookupPassword(iniPath, password);
    return password;
}

// The plain key is dropped only after the store reports it stored the password; a failed store
// keeps the password in the file.
void SaveProxyPassword(IniDocument& ini, const std::string& iniPath, const std::string& password) {
    if (SecretStore::StorePassword(iniPath, password))
        ini.DeleteKey("Proxy", "Password");
    else
        ini.WriteString("Proxy", "Password", password);
}

// Must run after SaveProxyPassword, whose choice decides whether a plain key is left and so
// whether the file is saved owner-only.
void SaveConfigFile(const IniDocument& ini, const std::string& iniPath) {
    const bool holdsPassword = ini.HasKey("Proxy", "Password");
    ini.Save(iniPath, holdsPassword ? FileAccess::OwnerOnly : FileAccess::Keep);
}

void LoadConfig(TConfigInfo& info, const std::string& iniPath, int& defaultTypeItem) {
    const IniDocument ini = IniDocument::Load(iniPath);
    // Missing records are created first because ReadFont dereferences them.
    for (auto* font : {&info.LrcFont1, &info.LrcFont2, &info.LrcFont3})
        if (!*font) *font = std::make_shared<TFontRecord>();

    // DefaultSaveDir is used only when Find reports no SaveDir key.
    if (!ini.Find("Config", "SaveDir", info.SaveDir)) info.SaveDir = DefaultSaveDir();
    info.Auto_ReName = ini.ReadBool("Config", "Auto_ReName", true);
    info.AutoPlay = ini.ReadBool("Config", "AutoPlay", true);
    info.UpdateTime = ini.ReadInteger("Config", "UpdateTime", 5);
    info.LastTime = ReadDateTime(ini, "Config", "LastTime", Now());
    info.Show_Wiz = ini.ReadBool("Config", "Show_Wiz", true);

    info.MaxJob = ini.ReadInteger("Job", "MaxJob", 5);
    info.MinSpeed = ini.ReadInteger("Job", "MinSpeed", 5);
    info.MinMp3 = ini.ReadFloat("Job", "MinMp3", 3.0);
    info.MinWma = ini.ReadFloat("Job", "MinWma", 1.0);
    info.MinRm = ini.ReadFloat("Job", "MinRm", 1.0);
    info.MinFlash = ini.ReadFloat("Job", "MinFlash", 0.2);
    info.MaxTime = ini.ReadInteger("Job", "MaxTime", 30);

    info.AutoShowLrc = ini.ReadBool("Lrc", "AutoShowLrc", true);
    info.LrcHeight = ini.ReadInteger("Lrc", "LrcHeight", 200);
    info.LrcWidth = ini.ReadInteger("Lrc", "LrcWidth", 600);
    info.TsNumber = ini.ReadInteger("Lrc", "TsNumber", 200);
    ReadFont(ini, "LrcFont1", ConfigDefaults::LrcFont1, info.LrcFont1);
    ReadFont(ini, "LrcFont2", ConfigDefaults::LrcFont2, info.LrcFont2);
    ReadFont(ini, "LrcFont3", ConfigDefaults::LrcFont3, info.LrcFont3);

    TProxyInfo& proxy = info.Proxy;
    proxy.UseProxy = ini.ReadBool("Proxy", "UseProxy", false);
    // Host, port and credentials are read only when their flags are set; otherwise those fields
    // keep whatever the record held.
    if (proxy.UseProxy) {
        proxy.Host = ini.ReadString("Proxy", "Host", "");
        proxy.Port = ini.ReadInteger("Proxy", "Port", 8080);
        proxy.NeedPwd = ini.ReadBool("Proxy", "NeedPwd", false);
        if (proxy.NeedPwd) {
            proxy.UserName = ini.ReadString("Proxy", "UserName", "");
            proxy.Password = LoadProxyPassword(ini, iniPath);
        }
    }

    // E.g. 2 gives item 2, -3 gives -1 (none), and 4 or 7 leave `defaultTypeItem` unchanged.
    int type = ini.ReadInteger("Config", "Default_Type", 0);
    if (type < 4) defaultTypeItem = type < 0 ? -1 : type;
}

void SaveConfig(const TConfigInfo& info, const std::string& iniPath, int defaultTypeItem) {
    // An unreadable file (a folder, too large, no permission) is never replaced by one of defaults.
    IniDocument ini = IniDocument::LoadForWrite(iniPath);

    ini.WriteInteger("Job", "MaxJob", info.MaxJob);
    ini.WriteInteger("Job", "MinSpeed", info.MinSpeed);
    ini.WriteFloat("Job", "MinMp3", info.MinMp3);
    ini.WriteFloat("Job", "MinWma", info.MinWma);
    ini.WriteFloat("Job", "MinRm", info.MinRm);
    ini.WriteFloat("Job", "MinFlash", info.MinFlash);
    ini.WriteInteger("Job", "MaxTime", info.MaxTime);

    ini.WriteBool("Config", "Show_Wiz", info.Show_Wiz);
    ini.WriteInteger("Config", "Default_Type", defaultTypeItem);
    ini.WriteInteger("Config", "UpdateTime", info.UpdateTime);
    ini.WriteString("Config", "SaveDir", info.SaveDir);
    ini.WriteBool("Config", "Auto_ReName", info.Auto_ReName);
    ini.WriteBool("Config", "AutoPlay", info.AutoPlay);
    const TDateTime now = Now();
    // The difference is truncated to whole days: with UpdateTime 5, 6.7 days gives 6 and writes
    // LastTime, while 5.9 gives 5 and writes nothing, leaving the stored time.
    if (static_cast<long long>(std::trunc(now - info.LastTime)) > info.UpdateTime)
        ini.WriteString("Config", "LastTime", DateTimeToText(now));

    ini.WriteBool("Lrc", "AutoShowLrc", info.AutoShowLrc);
    ini.WriteInteger("Lrc", "LrcHeight", info.LrcHeight);
    ini.WriteInteger("Lrc", "LrcWidth", info.LrcWidth);
    ini.WriteInteger("Lrc", "TsNumber", info.TsNumber);
    // A missing font record is written as a default-constructed one.
    const TFontRecord plain;
    ini.WriteString("Lrc", "LrcFont1", FontToText(info.LrcFont1 ? *info.LrcFont1 : plain));
    ini.WriteString("Lrc", "LrcFont2", FontToText(info.LrcFont2 ? *info.LrcFont2 : plain));
    ini.WriteString("Lrc", "LrcFont3", FontToText(info.LrcFont3 ? *info.LrcFont3 : plain));

    const TProxyInfo& proxy = info.Proxy;
    ini.WriteBool("Proxy", "UseProxy", proxy.UseProxy);
    if (proxy.UseProxy) {
        ini.WriteString("Proxy", "Host", proxy.Host);
        ini.WriteInteger("Proxy", "Port", proxy.Port);
        ini.WriteBool("Proxy", "NeedPwd", proxy.NeedPwd);
        if (proxy.NeedPwd) {
            ini.WriteString("Proxy", "UserName", proxy.UserName);
            SaveProxyPassword(ini, iniPath, proxy.Password);
        }
    }

    SaveConfigFile(ini, iniPath);
}
