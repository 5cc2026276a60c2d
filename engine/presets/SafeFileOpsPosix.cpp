// SafeFileOps on Linux and other POSIX systems.
#include "engine/presets/SafeFileOps.h"

#if !JUCE_WINDOWS

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool writeAll(int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write(fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;

        data += written;
        numBytes -= static_cast<size_t>(written);
    }
    return true;
}

// A file descriptor that closes itself.
struct ScopedDescriptor
{
    ~ScopedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }

    int fd;
};

// Reads up to count bytes from the descriptor, again where a signal interrupted the read.
std::ptrdiff_t readSome(int fd, char* buffer, size_t count)
{
    for (;;)
        if (const auto got = ::read(fd, buffer, count); got >= 0 || errno != EINTR)
            return got;
}

// Last resort on file systems without hard links: check, then move.
bool checkedRename(const char* from, const juce::File& target)
{
    if (target.exists())
        return false;
    return ::rename(from, target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

bool SafeFileOps::canHold(const juce::File&)
{
    return true;
}

bool SafeFileOps::writeNewFile(const juce::File& file, const void* data, size_t numBytes)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    bool ok = writeAll(fd, static_cast<const char*>(data), numBytes);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool SafeFileOps::replace(const juce::File& source, const juce::File& target)
{
    return ::rename(source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool SafeFileOps::moveNoReplace(const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

    if (::renameat2(AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;

    // A file system without an atomic no-replace rename: a hard link cannot replace either.
    if (::link(from.toRawUTF8(), to.toRawUTF8()) != 0)
        return (errno == EPERM || errno == ENOTSUP) && checkedRename(from.toRawUTF8(), target);

    if (::unlink(from.toRawUTF8()) == 0)
        return true;

    ::unlink(to.toRawUTF8());
    return false;
}

void SafeFileOps::remove(const juce::File& file)
{
    ::unlink(file.getFullPathName().toRawUTF8());
}

bool SafeFileOps::readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    if (file == juce::File())
        return false;

    // O_NONBLOCK: opening a pipe returns at once instead of waiting for a writer. O_NOFOLLOW: a link
    // in the last name part is refused, so nothing but what sits in the folder itself is opened.
    const ScopedDescriptor in{
        ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY)};
    struct stat info;
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > maxBytes)
        return false;

    juce::MemoryBlock content;
    const auto fromFile = [fd = in.fd](char* buffer, size_t count) { return readSome(fd, buffer, count); };
    if (!readToEnd(fromFile, static_cast<size_t>(info.st_size), maxBytes, content))
        return false;
    data.swapWith(content);
    return true;
}

bool SafeFileOps::isRegularFile(const juce::File& file)
{
    struct stat info;
    return file != juce::File() && ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

#endif
