#pragma once
// The settings record. Loading and saving it is the application's (app/ConfigStore).
#include <memory>
#include <string>
#include "platform/DateTime.h"
#include "platform/FontRecord.h"
#include "platform/HttpClient.h"

struct TProxyInfo {
    bool UseProxy = false;
    bool NeedPwd = false;
    std::string UserName;
    std::string Password;
    std::string Host;
    int32_t Port = 0;
};

// The proxy settings as the connections take them.
HttpProxy HttpProxyOf(const TProxyInfo& proxy);

struct TConfigInfo {
    std::string SaveDir;
    bool Show_Wiz = false;
    bool Auto_ReName = false;
    bool AutoPlay = false;
    bool LoopPlay = false;
    bool RandomPlay = false;
    int32_t UpdateTime = 0;
    TDateTime LastTime = 0;
    int32_t MaxJob = 0;
    int32_t MinSpeed = 0;
    double MinMp3 = 0;
    double MinWma = 0;
    double MinRm = 0;
    double MinFlash = 0;
    int32_t MaxTime = 0;
    bool AutoShowLrc = false;
    int32_t LrcHeight = 0;
    int32_t LrcWidth = 0;
    int32_t TsNumber = 0;
    // Shared, not copied, when a job copies the record.
    std::shared_ptr<TFontRecord> LrcFont1, LrcFont2, LrcFont3;
    TProxyInfo Proxy;
};

extern TConfigInfo ConfigInfo;
// The program's folder with a trailing "/": the executable's folder when writable, else the XDG data folder.
// The executable's folder when writable, else the program's folder under $XDG_DATA_HOME (an
// absolute one; else ~/.local/share), created; ends in "/".
std::string ProgramFolder();
const std::string& AppDir();
void SetAppDir(const std::string& dir);  // tests point it at a temporary folder
// The save folder when the settings name none, with a trailing "/": the user's music folder, created
// when missing, else the home folder. Never AppDir, so a song cannot land among the program's own files.
std::string DefaultSaveDir();
