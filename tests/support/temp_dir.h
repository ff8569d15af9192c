#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.

#include <string>

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Writes `bytes` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& bytes);
