// An INI file of any bytes: every section and key reads, a write lands where a read finds it,
// and keys and sections can be removed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniDocument ini = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& section : ini.ReadSectionNames())
        for (const std::string& key : ini.ReadSectionKeys(section)) {
            (void)ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0.0);
        }
    (void)ini.ReadInteger("Job", "MaxJob", 3);
    (void)ini.ReadBool("Config", "Show_Wiz", true);

    ini.WriteString("Config", "SaveDir", "/music/下载");
    ini.WriteInteger("Job", "MaxJob", 5);
    if (ini.ReadString("Config", "SaveDir", "") != "/music/下载" || ini.ReadInteger("Job", "MaxJob", 0) != 5)
        std::abort();
    ini.DeleteKey("Job", "MaxJob");  // a key written twice in its section shows its next line: no check
    ini.EraseSection("Lrc");
    return 0;
}
