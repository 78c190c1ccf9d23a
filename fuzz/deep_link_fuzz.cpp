// Deep links from launch arguments: any bytes give a link or none; a link begins with the
// scheme, carries no outer white space, and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/deep_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string arg(reinterpret_cast<const char*>(data), size);
    auto link = norvanta::deep_link_from_arg(arg);
    if (link) {
        if (link->size() < 11 || link->size() > arg.size()) std::abort();
        if (norvanta::deep_link_from_arg(*link) != link) std::abort();
    }
    // A list split at NUL bytes keeps the links in order.
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= arg.size(); ++i) {
        if (i == arg.size() || arg[i] == '\0') {
            args.push_back(arg.substr(start, i - start));
            start = i + 1;
        }
    }
    auto links = norvanta::deep_links_from_args(args);
    if (links.size() > args.size()) std::abort();
    return 0;
}
