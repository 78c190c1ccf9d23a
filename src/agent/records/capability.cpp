#include "agent/records/capability.h"

#include <algorithm>

namespace norvanta::agent {

void sort_capabilities_by_name(std::vector<LocalCapabilitySummary>& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        // std::string compares char_traits<char>, i.e. as unsigned bytes
        return a.name.compare(b.name) < 0;
    });
}

}  // namespace norvanta::agent
