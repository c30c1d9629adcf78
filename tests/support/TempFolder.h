#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Path() ends with "/".
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }
    // Writes bytes to a file in the folder (creating sub-folders) and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    static std::string Read(const std::string& fullPath);  // empty when the file is missing
private:
    std::string path_;
};
