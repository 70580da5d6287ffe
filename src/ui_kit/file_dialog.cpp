/*
 * Turns a request into a command line, runs it on a worker thread and parses what it printed into
 * an answer that poll() picks up and keeps. The mutex in Shared covers the child pointer and the
 * cancel flag, so the destructor either prevents the start or signals a child that has not been
 * waited for. The worker reads the output to its end before it waits for the exit.
 */
#include "ui_kit/file_dialog.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "util/subprocess.h"
#include "util/thread_name.h"

namespace vesperine {
namespace {

// "mp3" -> "*.[mM][pP]3": zenity's patterns are case-sensitive.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      pattern += c;
      continue;
    }
    // The two cases of an ASCII letter differ in bit 0x20: 'P' is 0x50 and 'p' is 0x70, so setting
    // the bit gives lower case and clearing it upper case.
    const char lower = static_cast<char>(c | 0x20);
    const char upper = static_cast<char>(lower & ~0x20);
    pattern += '[';
    pattern += lower;
    pattern += upper;
    pattern += ']';
  }
  return pattern;
}

std::string read_to_end(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      // An interrupted read is not the end of the output; end of file and other errors both return
      // what was gathered so far.
      continue;
    } else {
      return out;
    }
  }
}

}  // namespace

std::vector<std::string> zenity_arguments(const FileDialogRequest& request) {
  std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + request.title};
  if (request.kind == FileDialogRequest::Kind::Folder) argv.push_back("--directory");
  if (request.kind == FileDialogRequest::Kind::SeveralFiles) {
    argv.push_back("--multiple");
    // zenity_answer splits at newlines, so the separator here and the parsing there must change
    // together.
    argv.push_back("--separator=\n");
  }
  if (!request.filter_name.empty() && !request.extensions.empty()) {
    std::string filter = "--file-filter=" + request.filter_name + " |";
    for (const std::string& extension : request.extensions) {
      filter += ' ';
      filter += any_case_pattern(extension);
    }
    argv.push_back(filter);
  }
  return argv;
}

FileDialogAnswer zenity_answer(bool exited, int exit_code, std::string_view out) {
  FileDialogAnswer answer;
  if (exited && exit_code == 1) return answer;  // cancelled or closed
  if (!exited || exit_code != 0) {
    answer.outcome = FileDialogAnswer::Outcome::Failed;
    answer.error = exited ? "the file chooser ended with an error" : "the file chooser was closed";
    return answer;
  }
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string_view::npos) end = out.size();
    // Empty lines are dropped, so a final newline adds no entry: "/a\n/b\n" gives two paths.
    if (end > start) answer.paths.emplace_back(out.substr(start, end - start));
    start = end + 1;
  }
  answer.outcome = answer.paths.empty() ? FileDialogAnswer::Outcome::Cancelled : FileDialogAnswer::Outcome::Chosen;
  return answer;
}

std::unique_ptr<FileDialog> FileDialog::open(std::vector<std::string> argv) {
  std::unique_ptr<FileDialog> dialog(new FileDialog());
  auto [sender, receiver] = unbounded_channel<FileDialogAnswer>();
  dialog->answers_ = std::move(receiver);
  try {
    dialog->worker_ = std::thread(file_dialog_thread, std::move(argv), dialog->shared_, std::move(sender));
  } catch (const std::system_error&) {
    // No worker will send an answer, so it is stored directly; worker_ stays unjoinable and the
    // destructor skips the join.
    dialog->answer_ = FileDialogAnswer{FileDialogAnswer::Outcome::Failed, {}, "the computer is too busy"};
  }
  return dialog;
}

FileDialog::~FileDialog() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    if (shared_->child) shared_->child->send_signal(SIGTERM);
  }
  // Joined after the lock is released, because the worker takes the same mutex to clear the child
  // pointer before it can finish.
  if (worker_.joinable()) worker_.join();
}

std::optional<FileDialogAnswer> FileDialog::poll() {
  if (!answer_) {
    RecvStatus status = RecvStatus::Empty;
    answer_ = answers_.try_recv(&status);
    if (!answer_ && status == RecvStatus::Closed) {
      answer_ = FileDialogAnswer{FileDialogAnswer::Outcome::Failed, {}, "the file chooser stopped"};
    }
  }
  return answer_;
}

void FileDialog::file_dialog_thread(std::vector<std::string> argv, std::shared_ptr<Shared> shared,
                                    Sender<FileDialogAnswer> sender) {
  set_thread_name("file-dialog");
  std::unique_ptr<Subprocess> child;
  {
    std::lock_guard lock(shared->mutex);
    // The lock is held from this check until the child is published, so a cancel cannot slip in
    // between and leave a zenity that was not told to close.
    if (shared->cancelled) return;
    SpawnOptions options;
    options.argv = std::move(argv);
    options.pipe_stdout = true;
    options.stderr_to_null = true;  // GTK's warnings are no business of the operator's
    auto spawned = Subprocess::spawn(options);
    if (!spawned) {
      sender.send({FileDialogAnswer::Outcome::Failed, {}, spawned.error()});
      return;
    }
    child = std::move(spawned.value());
    shared->child = child.get();
  }
  const std::string out = read_to_end(child->stdout_fd());
  {
    // Signalled only until here: the wait below is this thread's alone.
    std::lock_guard lock(shared->mutex);
    shared->child = nullptr;
  }
  const ExitStatus status = child->wait();
  sender.send(zenity_answer(status.exited, status.code, out));
}

}  // namespace vesperine
