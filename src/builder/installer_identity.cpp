// Writing the version resource and the project's icon into the stub.
#include "builder/installer_identity.h"

#include <algorithm>

#include "builder/build_error.h"
#include "builder/project.h"
#include "format/pe_resources.h"

namespace halvorn::builder {
namespace {

// Builds the message from the place to blame and the problem; a damaged resource tree adds a
// second, finer reason in brackets. It does not return, so callers go on only with a good result.
[[noreturn]] void cannotRewrite(const std::string& where, const ImageResourceResult& result) {
    std::string message = where + ": the stub's resources cannot be rewritten: " + describe(result.problem);
    if (result.problem == ImageResourceProblem::DamagedTree)
        message += std::string(" (") + describe(result.tree) + ")";
    throw BuildError(message);
}

// Replaces icon group 1 and the images it listed by the project's images, numbered from the
// lowest ids no other group uses.
void replaceIcon(ResourceTable& table, const std::vector<IconImage>& images) {
    const ResourceName groupType = ResourceName::number(ResourceType::GroupIcon);
    const ResourceName iconType = ResourceName::number(ResourceType::Icon);
    const ResourceName group = ResourceName::number(kInstallerIconGroup);
    // Taken before anything is removed, so the new icon goes into the same languages the old group
    // had. Each language listed here has the group, which is why the result of find is used
    // without a null test.
    std::vector<uint16_t> languages = table.languagesOf(groupType, group);
    for (uint16_t language : languages) {
        for (uint16_t id : iconGroupIds(table.find(groupType, group, language)->data))
            table.remove(iconType, ResourceName::number(id), language);
    }
    // A stub without group 1 still gets the icon, under the neutral language.
    if (languages.empty()) languages.push_back(kNeutralLanguage);
    std::vector<uint16_t> ids;
    // Runs after the removal so that the freed ids can be used again. Language is ignored on
    // purpose in the test: an id taken in one language is avoided in all. If 3 is still in use and
    // 1, 2 and 4 are free, three images get 1, 2 and 4.
    for (uint16_t id = 1; ids.size() < images.size(); ++id) {
        const bool used = std::any_of(
            table.resources().begin(), table.resources().end(),
            [&](const Resource& r) { return r.type == iconType && r.name == ResourceName::number(id); });
        if (!used) ids.push_back(id);
    }
    // The same ids serve each language, and images[i] goes with ids[i] both in the stored images
    // and in the group that lists them; the two orders must stay in step.
    for (uint16_t language : languages) {
        for (size_t i = 0; i < images.size(); ++i)
            table.set(iconType, ResourceName::number(ids[i]), language, images[i].data);
        table.set(groupType, group, language, layOutIconGroup(images, ids));
    }
}

}  // namespace

VersionInfo installerVersionInfo(const Project& project) {
    const ScriptSettings& st = project.settings;
    VersionInfo info;
    // The texts keep the version as the project wrote it, while the four numbers are parsed from
    // it; file and product version are the same.
    const std::string version = st.displayVersion.std();
    parseVersionNumbers(version, info.fileVersion);
    std::copy(std::begin(info.fileVersion), std::end(info.fileVersion), info.productVersion);
    const std::string description =
        project.fileDescription.empty() ? st.productName.std() + " Setup" : project.fileDescription;
    const std::pair<const char*, std::string> texts[] = {
        {"CompanyName", st.publisher.std()},
        {"FileDescription", description},
        {"FileVersion", version},
        {"LegalCopyright", project.copyright},
        {"ProductName", st.productName.std()},
        {"ProductVersion", version},
        {"Comments", st.productDescription.std()},
    };
    // A text the project leaves empty gets no entry at all; the others keep the order above.
    for (const auto& [name, value] : texts)
        if (!value.empty()) info.texts.emplace_back(name, value);
    return info;
}

void writeInstallerIdentity(std::vector<uint8_t>& stub, const Project& project) {
    ResourceTable table;
    ImageResourceResult result = readImageResources(stub, table);
    // Without an icon to place, the stub is left as it is. With one, this falls through to the
    // error below, so a requested icon is not dropped silently.
    if (result.problem == ImageResourceProblem::NoResources && project.icon.empty()) return;
    // Errors point at the icon's place in the project when there is an icon, else at the project
    // file. The reference keeps the temporary string alive to the end of the function.
    const std::string& where = project.icon.empty() ? project.file.string() : project.iconWhere;
    if (!result.ok()) cannotRewrite(where, result);

    const ResourceName versionType = ResourceName::number(ResourceType::Version);
    const ResourceName version = ResourceName::number(kVersionResourceId);
    // One version resource: any the stub carries in other languages would contradict it.
    for (uint16_t language : table.languagesOf(versionType, version))
        table.remove(versionType, version, language);
    table.set(versionType, version, kVersionLanguage, layOutVersionInfo(installerVersionInfo(project)));
    if (!project.icon.empty()) replaceIcon(table, project.icon);
    // Until here the changes were made in the table alone; this call puts them into the stub.
    result = writeImageResources(stub, table);
    if (!result.ok()) cannotRewrite(where, result);
}

}  // namespace halvorn::builder
