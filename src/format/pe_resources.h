// The resources of a Windows program image: read from its resource section, and written back
// into the image after resources were replaced or added, growing the section as it needs.
//
// The section is rewritten in place: it keeps its address, its raw data grows or shrinks in steps
// of the file alignment, and the sections after it in the file move by as much. When the new tree
// no longer fits the address space up to the next section, the sections after it move up too, but
// only discardable ones (the base relocations), which nothing but a data directory points into.
// The headers follow: the section entries, the resource and moved data directories, the size of
// initialized data, the size of the image and the PE checksum.
#pragma once

#include <cstdint>
#include <vector>

#include "format/resource_tree.h"

namespace halvorn {

enum class ImageResourceProblem {
    None,
    NotAProgram,      // no PE header, or headers that contradict the file
    NoResources,      // no resource directory, or none at the start of a section
    DamagedTree,      // the section's tree fails its checks (ResourceTreeProblem says which)
    Signed,           // a certificate table covers the file: rewriting would break the signature
    SectionInTheWay,  // a section after the resources would have to move and may not
    TooLarge,         // the image would pass 2 GB
};

const char* describe(ImageResourceProblem problem);

struct ImageResourceResult {
    ImageResourceProblem problem = ImageResourceProblem::None;
    ResourceTreeProblem tree = ResourceTreeProblem::None;  // with DamagedTree
    bool ok() const { return problem == ImageResourceProblem::None; }
};

// The resources of a program image (the bytes of its file).
ImageResourceResult readImageResources(const std::vector<uint8_t>& image, ResourceTable& table);

// Replaces the image's resource section by one holding `table`. On a problem the image is
// unchanged.
ImageResourceResult writeImageResources(std::vector<uint8_t>& image, const ResourceTable& table);

// Reads the image's resources, replaces or adds one, and writes them back.
ImageResourceResult setImageResource(std::vector<uint8_t>& image, const ResourceName& type,
                                     const ResourceName& name, uint16_t language, std::vector<uint8_t> data);

}  // namespace halvorn
