// reliability-writer: the other process of the reliability tests. It writes the tables as the
// console does until the test kills it, holds a table as another program would, or takes the
// operator's first steps over damaged tables, and reports on standard output.
//
//   reliability-writer rows <database folder> <run>
//   reliability-writer editor <program folder> <seed> <first id>
//   reliability-writer change <program folder> add|modify|rename|delete <kill at>
//   reliability-writer hold <table file> write|exclusive
//   reliability-writer window <program folder>
// A last argument "unprivileged" makes a root process nobody first, so that file
// permissions bind it.

#include "tests/reliability/ChangeWriter.h"
#include "tests/reliability/EditorWriter.h"
#include "tests/reliability/RowWriter.h"
#include "tests/reliability/TableHolder.h"
#include "tests/reliability/WindowProbe.h"
#include "tests/reliability/WriterOutput.h"
#include "ui/Application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: reliability-writer rows <folder> <run> | editor <folder> <seed> <first id> | "
                         "change <folder> <kind> <kill at> | hold <file> write|exclusive | window <folder>  [unprivileged]\n");
    return 64;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[argc - 1], "unprivileged") == 0) {
        if (!reliability::dropRoot()) {
            std::fprintf(stderr, "reliability-writer: cannot become nobody\n");
            return 3;
        }
        argv[--argc] = nullptr;
    }
    if (argc < 3)
        return usage();
    const char *mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(mode, "rows") == 0 && argc == 4)
        return reliability::runRowWriter(path, std::atoi(argv[3]));
    if (std::strcmp(mode, "hold") == 0 && argc == 4)
        return reliability::runTableHolder(path, std::strcmp(argv[3], "exclusive") == 0);
    if (std::strcmp(mode, "window") == 0 && argc == 3) {
        SarvelonApplication app(argc, argv);
        return reliability::runWindowProbe(path);
    }
    if (std::strcmp(mode, "editor") == 0 && argc == 5) {
        SarvelonApplication app(argc, argv);
        return reliability::runEditorWriter(path, quint32(std::strtoul(argv[3], nullptr, 10)), std::atoi(argv[4]));
    }
    if (std::strcmp(mode, "change") == 0 && argc == 5) {
        SarvelonApplication app(argc, argv);
        return reliability::runChangeWriter(path, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    }
    return usage();
}
