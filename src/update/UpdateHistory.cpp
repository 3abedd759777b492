/*
 * Keeps the history of updates in one JSON object that holds a format marker and an entries array.
 * add reads the current entries through entries, puts the new one first, trims the list to kKept
 * and replaces the file atomically. entries reads only a regular file, up to a size limit, and
 * hands the text to parse. Each failure reaches the notice handler through tell and gives back an
 * empty list or false.
 */
#include "update/UpdateHistory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/StateFolder.h"

namespace {

constexpr char kProgramFolder[] = "zr5310-firmup";
constexpr char kFileName[] = "update-history.json";
// What marks the file as ours.
constexpr char kFormat[] = "zr5310-firmup update history 1";
// Far more than twenty entries: anything longer is not ours.
constexpr size_t kMaxFileBytes = 256 * 1024;

}  // namespace

std::filesystem::path UpdateHistory::defaultFile() {
  const std::filesystem::path home = platform::userStateFolder();
  // With no state folder the path is empty, and add then reports why and keeps nothing.
  if (home.empty()) return {};
  return home / kProgramFolder / kFileName;
}

UpdateHistory::UpdateHistory(std::filesystem::path file, NoticeHandler notice)
    : file_(std::move(file)), notice_(std::move(notice)) {}

std::vector<QJsonObject> UpdateHistory::entries() const {
  if (file_.empty()) return {};
  std::error_code ec;
  // symlink_status does not follow links, so a link in the file's place reports as a link rather
  // than a regular file and is not read; an error reports neither not_found nor regular, so it
  // counts as unreadable.
  const std::filesystem::file_type type = std::filesystem::symlink_status(file_, ec).type();
  if (type == std::filesystem::file_type::not_found) return {};
  // Only a regular file, read without waiting: a FIFO or a link to a
  // terminal in its place is not read as the history.
  std::optional<std::vector<QJsonObject>> found;
  if (type == std::filesystem::file_type::regular) {
    // Asks for one byte beyond the limit, so that an oversized file reaches parse longer than
    // kMaxFileBytes and is refused there.
    const std::optional<std::string> text = platform::readRegularFile(file_, kMaxFileBytes + 1);
    if (text) found = parse(*text);
  }
  if (!found) {
    tell("The history of updates " + file_.string() + " cannot be read; the next update starts it afresh.");
    return {};
  }
  return *found;
}

bool UpdateHistory::add(const QJsonObject& entry) {
  if (file_.empty()) {
    tell("Cannot keep the history of updates: no folder for it: " + platform::missingStateFolderReason());
    return false;
  }
  // A history that cannot be read comes back empty, so the new entry starts a fresh file that
  // replaces it.
  std::vector<QJsonObject> kept = entries();
  kept.insert(kept.begin(), entry);
  // With 20 entries already kept, the new one makes 21 and the oldest is dropped.
  if (kept.size() > kKept) kept.resize(kKept);
  const std::error_code ec = platform::replaceFileAtomically(file_, format(kept));
  if (!ec) return true;
  tell("Cannot write the history of updates " + file_.string() + ": " + ec.message() +
       "; the update goes on without it.");
  return false;
}

std::optional<std::vector<QJsonObject>> UpdateHistory::parse(const std::string& text) {
  if (text.size() > kMaxFileBytes) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();
  // A missing "format" key yields an undefined value, which never equals the marker, so the file
  // is refused.
  if (root["format"] != kFormat || !root["entries"].isArray()) return std::nullopt;
  std::vector<QJsonObject> entries;
  for (const QJsonValue& value : root["entries"].toArray()) {
    // A single entry that is not an object refuses the whole file.
    if (!value.isObject()) return std::nullopt;
    entries.push_back(value.toObject());
  }
  return entries;
}

std::string UpdateHistory::format(const std::vector<QJsonObject>& entries) {
  QJsonArray list;
  for (const QJsonObject& entry : entries) list.append(entry);
  const QJsonObject root{{"format", kFormat}, {"entries", list}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void UpdateHistory::tell(const std::string& text) const {
  if (notice_) notice_(text);
}
