// Fuzz target: any bytes read as a resource section (after a 4-byte address the section is mapped
// at) either fail the checks or give a table whose bytes fit in the section, and whose laid-out
// form reads back as the same table and lays out the same again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "format/resource_tree.h"

namespace {

using halvorn::Resource;
using halvorn::ResourceTable;
using halvorn::ResourceTreeProblem;

void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<Resource> sorted(const ResourceTable& table) {
    std::vector<Resource> out = table.resources();
    std::sort(out.begin(), out.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    return out;
}

bool same(const std::vector<Resource>& a, const std::vector<Resource>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].type == b[i].type) || !(a[i].name == b[i].name) || a[i].language != b[i].language ||
            a[i].codePage != b[i].codePage || a[i].data != b[i].data)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || size < 4) return 0;
    const uint32_t address = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24);
    ResourceTable table;
    if (halvorn::readResourceTree(data + 4, size - 4, address, table) != ResourceTreeProblem::None) {
        require(table.resources().empty());
        return 0;
    }
    size_t total = 0;
    for (const Resource& r : table.resources()) total += r.data.size();
    require(total <= size - 4);

    const std::vector<uint8_t> laid = halvorn::layOutResourceTree(table, address);
    ResourceTable again;
    require(halvorn::readResourceTree(laid.data(), laid.size(), address, again) == ResourceTreeProblem::None);
    require(same(sorted(again), sorted(table)));
    require(halvorn::layOutResourceTree(again, address) == laid);
    return 0;
}
