// Listing the version resource's numbers and texts and the icon group's images.
#include "builder/inspect_identity.h"

#include "builder/installer_identity.h"
#include "format/icon_file.h"
#include "format/pe_resources.h"
#include "format/version_info.h"

namespace halvorn::builder {
namespace {

std::string dotted(const uint16_t (&v)[4]) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace

void printIdentity(Printer& p, const std::vector<uint8_t>& file) {
    ResourceTable table;
    const ImageResourceResult result = readImageResources(file, table);
    p.heading("Identity");
    if (!result.ok()) {
        p.line("Resources", describe(result.problem));
        return;
    }
    // Both point into the table's own resources, so the table must stay alive and unchanged while
    // they are used. The first match in table order wins: a second version resource, or group 1 in
    // a further language, is not shown.
    const Resource* version = nullptr;
    const Resource* group = nullptr;
    for (const Resource& r : table.resources()) {
        if (version == nullptr && r.type == ResourceName::number(ResourceType::Version)) version = &r;
        if (group == nullptr && r.type == ResourceName::number(ResourceType::GroupIcon) &&
            r.name == ResourceName::number(kInstallerIconGroup))
            group = &r;
    }
    // Empty both when there is no version resource and when its data cannot be read; the pointer
    // tells the two cases apart below.
    const std::optional<VersionInfo> info = version ? readVersionInfo(version->data) : std::nullopt;
    if (!info) {
        p.line("Version resource", version ? "damaged" : "none");
    } else {
        p.line("File version", dotted(info->fileVersion));
        p.line("Product version", dotted(info->productVersion));
        for (const auto& [name, value] : info->texts) p.text(name, String(std::string_view(value)));
    }
    if (group == nullptr) {
        p.line("Icon", "none");
        return;
    }
    std::string sizes;
    for (uint16_t id : iconGroupIds(group->data)) {
        // The image is looked up under the group's language, as replaceIcon stores both under the
        // same one. An id without an image is still listed, for example "#1 744 bytes, #2
        // missing".
        const Resource* icon =
            table.find(ResourceName::number(ResourceType::Icon), ResourceName::number(id), group->language);
        if (!sizes.empty()) sizes += ", ";
        sizes += '#';
        sizes += std::to_string(id);
        if (icon == nullptr) {
            sizes += " missing";
            continue;
        }
        sizes += ' ';
        sizes += std::to_string(icon->data.size());
        sizes += " bytes";
    }
    p.line("Icon", "group 1: " + (sizes.empty() ? std::string("no images") : sizes));
}

}  // namespace halvorn::builder
