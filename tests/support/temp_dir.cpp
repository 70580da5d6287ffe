/*
 * Makes and removes a test's private folder and reads and writes whole files, with the script
 * writers built on the plain file writer.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesperine::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vesperine-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so the pattern must be writable and afterwards
  // holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away its own write access to the folder, which would keep remove_all
  // from emptying it. Errors are swallowed, as a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_script(const std::filesystem::path& path, const std::string& text) {
  write_file(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void write_recording_script(const std::filesystem::path& path, const std::filesystem::path& log,
                            const std::string& then) {
  // The log path stands in single quotes for the shell, so it may contain spaces but no single
  // quote.
  write_script(path, "#!/bin/sh\necho \"$@\" >> '" + log.string() + "'\n" + then + "\n");
}

std::filesystem::path source_path(const std::string& relative) {
  return std::filesystem::path(VESPERINE_SOURCE_DIR) / relative;
}

}  // namespace vesperine::test
