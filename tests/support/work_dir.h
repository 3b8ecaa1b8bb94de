// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kovra::test {

// Makes a fresh temporary folder the working directory for the lifetime of the
// object, then restores the previous one and removes the folder.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string previous_;
    std::string path_;
};

// Whole-file helpers for checking bytes on disk.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace kovra::test
