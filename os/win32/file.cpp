// Windows only. Open files over HANDLEs: always binary, each open with the share modes it needs,
// and read-only judged by the file's own attribute after opening.
#include "os/file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace os {
namespace {

// Deleting and renaming are shared as well: a target's DeleteFile while we probe the status file
// must succeed, not fail because we hold it for a moment.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile count in DWORDs; larger requests go in pieces.
constexpr std::size_t MaxTransfer = 1u << 30;

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.Get()); }

// CreateFileA: failure returns INVALID_HANDLE_VALUE, which is File::Invalid. Its handles are not
// inheritable (no security attributes), so a program we start never holds our files.
File Open(const std::string& name, DWORD access, DWORD share, DWORD disposition,
          DWORD attributes = 0) {
  return File(reinterpret_cast<File::Native>(
      CreateFileA(name.c_str(), access, share, nullptr, disposition, attributes, nullptr)));
}

// A regular file on a disk: not a console, printer port, pipe or other device. Directories never
// get this far, since CreateFileA refuses them without FILE_FLAG_BACKUP_SEMANTICS.
bool IsDiskFile(const File& file) { return GetFileType(Handle(file)) == FILE_TYPE_DISK; }

// GetFileInformationByHandle: needs FILE_READ_ATTRIBUTES on the handle; fails by returning zero.
std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(const File& file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(file), &info)) return std::nullopt;
  return info;
}

std::optional<DWORD> AttributesOf(const File& file) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(file);
  if (!info) return std::nullopt;
  return info->dwFileAttributes;
}

// Whether the file has names besides the one it was opened by (hard links).
bool HasOtherNames(const File& file) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(file);
  return info && info->nNumberOfLinks > 1;
}

// Only these say that no file is there to update; ERROR_TOO_MANY_OPEN_FILES, the out-of-memory
// errors and the rest say nothing about the file.
OpenFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:  // also a directory, a read-only file, or one being deleted
    case ERROR_SHARING_VIOLATION:
    case ERROR_DELETE_PENDING:
      return OpenFailure::NotThere;
    default:
      return OpenFailure::Unknown;
  }
}

// The open is kept only when the file has none of `refused`; otherwise, or when its attributes
// cannot be read, it is closed and the open fails.
File RefusingAttributes(File file, DWORD refused) {
  const std::optional<DWORD> attributes = file ? AttributesOf(file) : std::nullopt;
  if (!attributes || (*attributes & refused) != 0) return File();
  return file;
}

// A symbolic link to a file, opened as itself: other reparse points (cloud placeholders,
// deduplicated files) are the file they seem to be, and stay as they are.
// GetFileInformationByHandleEx: fails by returning zero.
bool IsFileSymbolicLink(const File& file) {
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!GetFileInformationByHandleEx(Handle(file), FileAttributeTagInfo, &info, sizeof info)) return false;
  return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

DWORD Piece(std::size_t count) { return static_cast<DWORD>(std::min(count, MaxTransfer)); }

}  // namespace

std::ptrdiff_t File::Read(void* out, std::size_t count) const {
  // ReadFile on a synchronous handle: TRUE with zero bytes read at the end of the file.
  DWORD got = 0;
  if (!ReadFile(Handle(*this), out, Piece(count), &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

// The offset travels in the OVERLAPPED. On a synchronous handle the read still moves the file
// position; no caller mixes ReadAt with Read on one file, so nothing depends on it.
File::ReadAtResult File::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // ReadFile with an offset on a synchronous handle: at or past the end it fails with
    // ERROR_HANDLE_EOF rather than reporting zero bytes.
    if (!ReadFile(Handle(*this), bytes, Piece(count), &got, &at))
      return GetLastError() == ERROR_HANDLE_EOF ? ReadAtResult::EndOfFile : ReadAtResult::Error;
    if (got == 0) return ReadAtResult::EndOfFile;
    bytes += got;
    offset += got;
    count -= got;
  }
  return ReadAtResult::Complete;
}

bool File::WriteAll(const void* data, std::size_t count) const {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    // WriteFile: zero bytes written with success would repeat for ever; count it as a failure.
    DWORD put = 0;
    if (!WriteFile(Handle(*this), bytes, Piece(count), &put, nullptr) || put == 0) return false;
    bytes += put;
    count -= put;
  }
  return true;
}

std::optional<std::uint64_t> File::Size() const {
  // GetFileSizeEx: fails by returning zero.
  LARGE_INTEGER size;
  if (!*this || !GetFileSizeEx(Handle(*this), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

File OpenForReadingDenyWriters(const std::string& name) {
  // Without FILE_SHARE_WRITE the open fails while another process has the file open for writing,
  // and nobody can open it for writing while we hold it.
  File file = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file || !IsDiskFile(file)) return File();
  return file;
}

File OpenForReading(const std::string& name) {
  return Open(name, GENERIC_READ, ShareAll, OPEN_EXISTING);
}

File OpenForUpdate(const std::string& name) { return TryOpenForUpdate(name).Opened; }

UpdateOpen TryOpenForUpdate(const std::string& name) {
  File file = Open(name, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_EXISTING);
  if (!file) return {File(), FailureOf(GetLastError())};
  // Windows refuses writing to a read-only file at the open, but Wine lets root through: the
  // attribute is checked on the open file too.
  file = RefusingAttributes(std::move(file), FILE_ATTRIBUTE_READONLY);
  if (!file) return {File(), OpenFailure::NotThere};
  return {std::move(file), OpenFailure::NoFailure};
}

File CreateOrTruncate(const std::string& name) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: an existing file that must not be overwritten is left as it
  // was, and only then truncated. Windows itself refuses to overwrite a hidden or system file;
  // the same rule holds here. FILE_READ_ATTRIBUTES lets the attributes be read through the
  // handle, which GENERIC_WRITE alone does not. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic
  // link itself, not what it names: a leftover link must not make us overwrite a file elsewhere.
  constexpr DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
  constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  File file = Open(name, access, ShareAll, OPEN_ALWAYS, flags);
  if (file && IsFileSymbolicLink(file)) {
    // The link itself was the leftover: it goes, and a plain file takes its place. CREATE_NEW
    // fails if another one took the place meanwhile.
    file.Close();
    if (!DeleteFileA(name.c_str())) return File();
    file = Open(name, access, ShareAll, CREATE_NEW, flags);
  } else if (const std::optional<DWORD> found = file ? AttributesOf(file) : std::nullopt;
             found && (*found & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Any other reparse point is written through, as it always was.
    file = Open(name, access, ShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  }
  file = RefusingAttributes(std::move(file),
                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (file && IsDiskFile(file) && HasOtherNames(file)) {
    // A hard link: the file has other names, whose content must stay. This name goes and a new
    // file takes its place, so nothing of the old file is truncated or written.
    file.Close();
    if (!DeleteFileA(name.c_str())) return File();
    file = Open(name, access, ShareAll, CREATE_NEW, flags);
  }
  // SetEndOfFile: cuts the file at the current position, which a fresh open puts at its start.
  if (!file || !IsDiskFile(file) || !SetEndOfFile(Handle(file))) return File();
  return file;
}

bool RenameOnto(const std::string& from, const std::string& to) {
  // MoveFileExA: fails by returning zero. MOVEFILE_REPLACE_EXISTING replaces `to` in one step,
  // but not while anyone holds `to` open, deletion shared or not (ERROR_ACCESS_DENIED).
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace os
