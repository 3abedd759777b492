#pragma once

#include <QJsonObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The history of updates: one short entry a run that reached the radio
// (see RunSummary), newest first, the last kKept kept, so that a user who
// asks for help can send what happened even when nobody watched the run.
// It lives in one small JSON file beside the record of unfinished
// processors, replaced atomically as a regular file of the user. A file that
// cannot be read or understood is told and replaced by the next entry; an
// entry that cannot be written is told and lost, and nothing else stops.
class UpdateHistory {
 public:
  using NoticeHandler = std::function<void(const std::string&)>;
  static constexpr size_t kKept = 20;

  // zr5310-firmup/update-history.json in the user's state folder; empty
  // when the system names none.
  static std::filesystem::path defaultFile();

  UpdateHistory(std::filesystem::path file, NoticeHandler notice);

  const std::filesystem::path& file() const { return file_; }
  // The entries, newest first; none when there is no file yet, or when it
  // cannot be read or understood (which the notice tells).
  std::vector<QJsonObject> entries() const;
  // Puts the entry first and writes the file; false when it cannot be
  // written (which the notice tells).
  bool add(const QJsonObject& entry);

 private:
  static std::optional<std::vector<QJsonObject>> parse(const std::string& text);
  static std::string format(const std::vector<QJsonObject>& entries);
  void tell(const std::string& text) const;

  std::filesystem::path file_;
  NoticeHandler notice_;
};
