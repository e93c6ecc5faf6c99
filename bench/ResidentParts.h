#pragma once

#include <string>
#include <sys/types.h>

// Where a running program's resident memory lies, by kind of mapping, from /proc/<pid>/smaps:
// so that a change of rss_72_ratio shows where it comes from.
namespace bench {

struct ResidentParts
{
    double anonymous = 0;     // mappings of no file (the windows' backing stores among them)
    double largestAnonymous = 0;
    double heap = 0;          // [heap]
    double fonts = 0;         // font files and fontconfig's caches
    double qt = 0;            // Qt's libraries and plugins
    double sqlite = 0;
    double ours = 0;          // the program's own executable
    double otherLibraries = 0;
    double rest = 0;          // stacks, the kernel's pages, data files
    double total() const;
};

// The parts in KiB; false when the file could not be read. program: the executable's path.
bool readResidentParts(pid_t pid, const std::string &program, ResidentParts &parts);

// "anonymous 10.0 MiB (the largest mapping 7.9), heap 3.6, ..."
std::string describe(const ResidentParts &parts);

} // namespace bench
