// A private temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace vesperine::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// A stand-in program: `text` (starting with "#!") written to `path`, which the owner may run.
void write_script(const std::filesystem::path& path, const std::string& text);
// A stand-in program that appends its arguments as one line to `log`, then runs `then` (shell).
void write_recording_script(const std::filesystem::path& path, const std::filesystem::path& log,
                            const std::string& then);

// Absolute path of a file in the source tree ("assets/fonts/...").
std::filesystem::path source_path(const std::string& relative);

}  // namespace vesperine::test
