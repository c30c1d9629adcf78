/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp, and on
 * destruction makes every entry owner-accessible before removing the whole tree. Write and Read
 * move whole files as raw bytes.
 */
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <cstdlib>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern rather than the string's own buffer.
    std::string pattern = (fs::temp_directory_path() / "vorlo-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("TempFolder: mkdtemp failed");
    // The trailing slash lets File() append a name directly.
    path_ = std::string(buf.data()) + "/";
}

TempFolder::~TempFolder() {
    // The error_code overloads keep the destructor from throwing; a failure here only leaves files
    // behind.
    std::error_code ec;
    // Tests may leave read-only entries behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const fs::path full = fs::path(path_) / name;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state covers both a file that could not be opened and a write that failed.
    if (!out) throw std::runtime_error("TempFolder: cannot write " + full.string());
    return full.string();
}

std::string TempFolder::Read(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
