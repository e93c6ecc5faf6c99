/*
 * Sums a process's resident memory by kind of mapping, read from its /proc smaps file.
 * readResidentParts reads the file line by line: each mapping header picks, by its path, which
 * field the following Rss lines add to. describe formats the sums in MiB. total adds every sum
 * except largestAnonymous, which is a maximum within anonymous rather than a separate part.
 */
#include "bench/ResidentParts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// "7f2c1a000000-7f2c1a021000 rw-p 00000000 00:00 0    [heap]": a mapping's first line.
bool isMappingLine(const std::string &line, std::string &path)
{
    std::istringstream in(line);
    std::string range, perms, offset, device, inode;
    // Attribute lines fail these tests, either with too few fields, as in "Rss: 12 kB", or with no
    // dash in the first field, as in "VmFlags: rd wr mr".
    if (!(in >> range >> perms >> offset >> device >> inode) || range.find('-') == std::string::npos
        || perms.size() != 4)
        return false;
    // The path is the rest of the line after the inode, spaces included; it is empty for an
    // anonymous mapping.
    std::getline(in >> std::ws, path);
    return true;
}

std::string mib(double kib)
{
    char buf[32];
    // One decimal place in MiB: 10240 KiB gives "10.0".
    std::snprintf(buf, sizeof buf, "%.1f", kib / 1024);
    return buf;
}

} // namespace

double ResidentParts::total() const
{
    return anonymous + heap + fonts + qt + sqlite + ours + otherLibraries + rest;
}

bool readResidentParts(pid_t pid, const std::string &program, ResidentParts &parts)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    if (!smaps)
        return false;
    // Resetting first stops a reused struct from accumulating the sums of an earlier read.
    parts = ResidentParts();
    std::string line, path;
    double *part = nullptr;
    bool anonymous = false;
    while (std::getline(smaps, line)) {
        std::string mapped;
        if (isMappingLine(line, mapped)) {
            path = mapped;
            anonymous = path.empty();
            // The first match wins, so the order matters: a Qt plugin ending in .so counts as qt,
            // not as another library, and the program is compared by exact path before the generic
            // ".so" test.
            if (anonymous)
                part = &parts.anonymous;
            else if (path == "[heap]")
                part = &parts.heap;
            else if (endsWith(path, ".ttf") || endsWith(path, ".ttc") || endsWith(path, ".otf") || contains(path, "fontconfig"))
                part = &parts.fonts;
            else if (contains(path, "libQt6") || contains(path, "/qt6/plugins/"))
                part = &parts.qt;
            else if (contains(path, "libsqlite3"))
                part = &parts.sqlite;
            else if (path == program)
                part = &parts.ours;
            else if (contains(path, ".so"))
                part = &parts.otherLibraries;
            else
                part = &parts.rest;
            continue;
        }
        // Rss lines before the first header are ignored because part is still null. stod skips
        // leading blanks and stops at " kB", so "Rss:   132 kB" adds 132.
        if (line.rfind("Rss:", 0) == 0 && part) {
            const double kib = std::stod(line.substr(4));
            *part += kib;
            if (anonymous)
                parts.largestAnonymous = std::max(parts.largestAnonymous, kib);
        }
    }
    return true;
}

std::string describe(const ResidentParts &p)
{
    return "anonymous " + mib(p.anonymous) + " MiB (the largest mapping, a window's backing store, " + mib(p.largestAnonymous)
           + "), heap " + mib(p.heap) + ", font pages " + mib(p.fonts) + ", Qt libraries and plugins " + mib(p.qt)
           + ", SQLite " + mib(p.sqlite) + ", our code " + mib(p.ours) + ", other libraries " + mib(p.otherLibraries)
           + ", the rest " + mib(p.rest);
}

} // namespace bench
