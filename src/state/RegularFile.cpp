#include "state/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
juce::String describeType (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}

juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

Status statusOf (int statResult, const struct stat& info)
{
    Status status;
    if (statResult != 0)
        status.problem = systemError();
    else if (! S_ISREG (info.st_mode))
        status.problem = describeType (info.st_mode);
    else
        status.size = (juce::int64) info.st_size;
    return status;
}

juce::String tooLarge (juce::int64 maxBytes)
{
    return "larger than " + juce::String (maxBytes) + " bytes";
}

// Closes the descriptor however reading ends.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

Status status (const juce::File& file)
{
    struct stat info = {};
    return statusOf (::stat (file.getFullPathName().toRawUTF8(), &info), info);
}

Contents read (const juce::File& file, juce::int64 maxBytes)
{
    Contents contents;

    // The type is known before opening: opening some devices has effects of its own.
    if (const auto before = status (file); before.problem.isNotEmpty() || before.size > maxBytes)
    {
        contents.problem = before.problem.isNotEmpty() ? before.problem : tooLarge (maxBytes);
        return contents;
    }

    // Non-blocking, so that a FIFO put in the file's place since then cannot block the open.
    const Descriptor descriptor { ::open (file.getFullPathName().toRawUTF8(),
                                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (descriptor.fd < 0)
    {
        contents.problem = systemError();
        return contents;
    }

    struct stat info = {};
    if (const auto opened = statusOf (::fstat (descriptor.fd, &info), info); opened.problem.isNotEmpty())
    {
        contents.problem = opened.problem;
        return contents;
    }

    // Room for one byte more than measured tells a file that grew since; it may grow up to
    // maxBytes, and one byte more than that is refused.
    size_t capacity = (size_t) std::min ((juce::int64) info.st_size, maxBytes) + 1;
    contents.data.setSize (capacity);
    size_t total = 0;

    for (;;)
    {
        const auto n = ::read (descriptor.fd, static_cast<char*> (contents.data.getData()) + total, capacity - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            contents.problem = systemError();
            break;
        }
        if (n == 0)
            break;
        total += (size_t) n;
        if (total > (size_t) maxBytes)
        {
            contents.problem = tooLarge (maxBytes);
            break;
        }
        if (total == capacity)
        {
            capacity = (size_t) maxBytes + 1;
            contents.data.setSize (capacity);
        }
    }

    contents.data.setSize (contents.problem.isEmpty() ? total : 0);
    return contents;
}
} // namespace RegularFile
