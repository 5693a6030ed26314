// Windows only. Change notices over ReadDirectoryChangesW on the current directory, one read
// always pending, its event the handle a message loop waits on.
#include "os/directory_watch.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace os {

struct DirectoryWatch::State {
  OwnedHandle directory;
  OVERLAPPED overlapped{};
  std::wstring name;
  // DWORD-aligned, as the notices require.
  alignas(DWORD) char buffer[16384];
  bool pending = false;
  // The file as the last change left it. Windows (and Wine, which reports a close after writing
  // as a modification) may tell of a modification that changed nothing, such as an update
  // probe's open and close: only one that changed the size, the times or the attributes counts.
  std::string narrowName;
  WIN32_FILE_ATTRIBUTE_DATA stamp{};
};

namespace {

HANDLE Directory(const DirectoryWatch::State& state) { return reinterpret_cast<HANDLE>(state.directory.Get()); }

// Windows tells of writes, not of closes: the last-write time and the size. An open for update
// that writes nothing changes neither.
constexpr DWORD Filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

bool Issue(DirectoryWatch::Native event, HANDLE directory, void* buffer, DWORD size, OVERLAPPED& overlapped) {
  overlapped = OVERLAPPED{};
  overlapped.hEvent = reinterpret_cast<HANDLE>(event);
  return ReadDirectoryChangesW(directory, buffer, size, FALSE, Filter, nullptr, &overlapped, nullptr) != 0;
}

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// File names compare as the file system compares them: without regard to case.
bool SameName(const std::wstring& name, const wchar_t* other, std::size_t length) {
  return CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), other,
                              static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

WIN32_FILE_ATTRIBUTE_DATA StampOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) data = WIN32_FILE_ATTRIBUTE_DATA{};
  return data;
}

bool SameStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

DirectoryWatch::DirectoryWatch(const std::string& name) {
  std::unique_ptr<State, StateRelease> state(new State);
  state->narrowName = name.substr(0, std::strlen(name.c_str()));
  state->name = Wide(state->narrowName);
  state->stamp = StampOf(state->narrowName);
  // Shared every way, so the directory can still be renamed or removed by others. CreateFileA:
  // failure returns INVALID_HANDLE_VALUE, which is OwnedHandle::Invalid.
  state->directory = OwnedHandle(reinterpret_cast<Native>(
      CreateFileA(".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)));
  // CreateEventW: failure returns null.
  const HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OwnedHandle event(created ? reinterpret_cast<Native>(created) : Invalid);
  // A file system without notices (some network shares): the caller's polling is all there is.
  if (!state->directory || !event || state->name.empty() ||
      !Issue(event.Get(), Directory(*state), state->buffer, sizeof state->buffer, state->overlapped))
    return;
  state->pending = true;
  state_ = std::move(state);
  handle_ = std::move(event);
}

void DirectoryWatch::StateRelease::operator()(State* state) const {
  if (state->pending) {
    // The system writes into the buffer until the read has ended: wait for it before freeing.
    CancelIoEx(Directory(*state), &state->overlapped);
    DWORD ignored;
    GetOverlappedResult(Directory(*state), &state->overlapped, &ignored, TRUE);
  }
  delete state;
}

bool DirectoryWatch::TakeChanges() {
  if (!state_ || !state_->pending) return false;
  DWORD got = 0;
  const bool read = GetOverlappedResult(Directory(*state_), &state_->overlapped, &got, FALSE) != 0;
  if (!read && GetLastError() == ERROR_IO_INCOMPLETE) return false;  // nothing yet
  // The event is manual-reset: left signalled, it would wake the loop for ever.
  ResetEvent(reinterpret_cast<HANDLE>(handle_.Get()));
  if (!read) {
    // The read failed (the directory went away, say): report it once and watch no more.
    state_->pending = false;
    return true;
  }
  // No bytes: more notices came than the buffer holds, and they were dropped.
  bool changed = got == 0;
  bool modified = false;
  for (DWORD at = 0; at < got;) {
    const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(state_->buffer + at);
    if (SameName(state_->name, notice->FileName, notice->FileNameLength / sizeof(wchar_t))) {
      if (notice->Action == FILE_ACTION_MODIFIED) {
        modified = true;
      } else {
        changed = true;  // added, removed or renamed
      }
    }
    if (notice->NextEntryOffset == 0) break;
    at += notice->NextEntryOffset;
  }
  state_->pending = Issue(handle_.Get(), Directory(*state_), state_->buffer, sizeof state_->buffer, state_->overlapped);
  if (changed || modified) {
    const WIN32_FILE_ATTRIBUTE_DATA now = StampOf(state_->narrowName);
    if (!SameStamp(now, state_->stamp)) changed = true;
    state_->stamp = now;
  }
  return changed;
}

}  // namespace os
