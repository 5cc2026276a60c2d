// SafeFileOps on Windows: the wide-character Win32 calls, so that any name and any user folder works.
#include "engine/presets/SafeFileOps.h"

#if JUCE_WINDOWS

#include "engine/presets/PortableFileName.h"

#include <windows.h>

#include <algorithm>

namespace
{
const wchar_t* widePath(const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

// Closes a file handle when it goes out of scope.
struct ScopedHandle
{
    explicit ScopedHandle(HANDLE h) : handle(h) {}
    ~ScopedHandle()
    {
        if (isValid())
            ::CloseHandle(handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool isValid() const { return handle != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const bool ok = ::CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return ok;
    }

    HANDLE handle;
};

bool writeAll(HANDLE handle, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto chunk = static_cast<DWORD>(std::min<size_t>(numBytes, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        numBytes -= written;
    }
    return true;
}

// Reads up to count bytes from the handle (at most 1 GiB a call, what one ReadFile takes).
std::ptrdiff_t readSome(HANDLE handle, char* buffer, size_t count)
{
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    return ::ReadFile(handle, buffer, chunk, &got, nullptr) ? static_cast<std::ptrdiff_t>(got) : -1;
}
} // namespace

bool SafeFileOps::canHold(const juce::File& file)
{
    // The plain Win32 calls, which the framework's own file functions use too, reach paths shorter
    // than MAX_PATH only: a longer one could perhaps be written here but not listed, read or deleted.
    const auto utf16Units = juce::CharPointer_UTF16::getBytesRequiredFor(file.getFullPathName().getCharPointer()) /
                            sizeof(juce::CharPointer_UTF16::CharType);
    return utf16Units < MAX_PATH && PortableFileName::isStoredAsItIsOnWindows(file.getFileName());
}

bool SafeFileOps::writeNewFile(const juce::File& file, const void* data, size_t numBytes)
{
    // CREATE_NEW fails if anything of that name exists; no other program may open it meanwhile.
    ScopedHandle out(
        ::CreateFileW(widePath(file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.isValid())
        return false;

    bool ok =
        ::GetFileType(out.handle) == FILE_TYPE_DISK && writeAll(out.handle, static_cast<const char*>(data), numBytes);
    ok = ::FlushFileBuffers(out.handle) != 0 && ok;
    ok = out.close() && ok;
    return ok;
}

bool SafeFileOps::replace(const juce::File& source, const juce::File& target)
{
    // Atomic on one volume; fails, leaving the target as it was, while another program holds the
    // target open without allowing it to be deleted.
    return ::MoveFileExW(widePath(source), widePath(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SafeFileOps::moveNoReplace(const juce::File& source, const juce::File& target)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists, checked by the system
    // in the same step.
    return ::MoveFileExW(widePath(source), widePath(target), MOVEFILE_WRITE_THROUGH) != 0;
}

void SafeFileOps::remove(const juce::File& file)
{
    ::DeleteFileW(widePath(file));
}

bool SafeFileOps::readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    if (file == juce::File() || !PortableFileName::isStoredAsItIsOnWindows(file.getFileName()))
        return false;

    // Read access sharing everything, so that no other program is disturbed. A link in the last name
    // part is opened as itself, not followed (and then refused below); opening a pipe's name never
    // waits (it fails while the pipe is busy); a device or a pipe shows in the handle's type.
    ScopedHandle in(::CreateFileW(
        widePath(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.isValid() || ::GetFileType(in.handle) != FILE_TYPE_DISK)
        return false;

    BY_HANDLE_FILE_INFORMATION info;
    constexpr DWORD notAPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (::GetFileInformationByHandle(in.handle, &info) == 0 || (info.dwFileAttributes & notAPlainFile) != 0)
        return false;
    const auto size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes)
        return false;

    juce::MemoryBlock content;
    const auto fromFile = [handle = in.handle](char* buffer, size_t count) { return readSome(handle, buffer, count); };
    if (!readToEnd(fromFile, static_cast<size_t>(size), maxBytes, content))
        return false;
    data.swapWith(content);
    return true;
}

bool SafeFileOps::isRegularFile(const juce::File& file)
{
    if (file == juce::File() || !PortableFileName::isStoredAsItIsOnWindows(file.getFileName()))
        return false;

    // Opened for its attributes only, sharing everything, so that no other program is disturbed.
    ScopedHandle handle(::CreateFileW(widePath(file), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isValid() || ::GetFileType(handle.handle) != FILE_TYPE_DISK)
        return false;

    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(handle.handle, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

#endif
