// Rewriting the stub's resource section for a project's own wizard picture.
#include "builder/stub_resources.h"

#include "builder/build_error.h"
#include "format/pe_resources.h"

namespace halvorn::builder {

// Replaces the picture in three steps: read the stub's resources into a table, set the bitmap once
// per language, write the table back into `stub`. A failed read skips the edit, so failures of the
// read and of the write both end in the one throw below.
void replaceWizardPicture(std::vector<uint8_t>& stub, const String& bitmap, const std::string& where) {
    ResourceTable table;
    ImageResourceResult result = readImageResources(stub, table);
    if (result.ok()) {
        const ResourceName type = ResourceName::number(ResourceType::Bitmap);
        const ResourceName name = ResourceName::number(kWizardPictureResource);
        std::vector<uint16_t> languages = table.languagesOf(type, name);
        // An empty list would make the loop below set nothing, so a missing picture is added under
        // the neutral language.
        if (languages.empty()) languages.push_back(kNeutralLanguage);
        const auto* bytes = reinterpret_cast<const uint8_t*>(bitmap.data());
        for (uint16_t language : languages)
            table.set(type, name, language, std::vector<uint8_t>(bytes, bytes + bitmap.length()));
        result = writeImageResources(stub, table);
    }
    if (result.ok()) return;
    std::string message = where + ": the stub's resources cannot be rewritten: " + describe(result.problem);
    // Only this problem has a further cause in `result.tree`.
    if (result.problem == ImageResourceProblem::DamagedTree)
        message += std::string(" (") + describe(result.tree) + ")";
    throw BuildError(message);
}

}  // namespace halvorn::builder
